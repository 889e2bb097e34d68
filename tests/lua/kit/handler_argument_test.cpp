// A handler handed over to be called later is taken only when it can be
// called: a function, or a table or object whose "__call" leads to one.
#include <gtest/gtest.h>

#include <string>

#include "tests/lua/kit/kit_test_support.h"

namespace {

struct Handler {
    const char* value;
    const char* got;  // the type in the refusal; null: taken
};

const Handler kHandlers[] = {
    {"function() end", nullptr},
    {"print", nullptr},
    {"setmetatable({}, {__call = function() end})", nullptr},
    {"setmetatable({}, {__call = setmetatable({}, {__call = function() end})})", nullptr},
    {"test.Shape", nullptr},  // a class: calling it constructs
    {"nil", "nil"},
    {"5", "number"},
    {"'f'", "string"},
    {"true", "boolean"},
    {"{}", "table"},
    {"setmetatable({}, {__call = 5})", "table"},
    {"test.Shape()", "userdata"},
    {"coroutine.create(print)", "thread"},
};

std::string refusal(const char* function, const std::string& got) {
    return std::string("error: test:1: bad argument #1 to '") + function + "' (function expected, got " + got + ")";
}

TEST(HandlerArgument, OnlyWhatCanBeCalledIsTaken) {
    kit_test::KitState lua;
    for (const Handler& handler : kHandlers) {
        SCOPED_TRACE(handler.value);
        const std::string value = handler.value;
        if (!handler.got) {
            EXPECT_EQ(lua.eval("test.handler(" + value + ")"), "taken");
            EXPECT_EQ(lua.eval("test.optionalHandler(" + value + ")"), "taken");
            continue;
        }
        EXPECT_EQ(lua.eval("test.handler(" + value + ")"), refusal("handler", handler.got));
        const std::string optional = std::string(handler.got) == "nil" ? "none" : refusal("optionalHandler", handler.got);
        EXPECT_EQ(lua.eval("test.optionalHandler(" + value + ")"), optional);
    }
}

TEST(HandlerArgument, ALeftOutHandlerIsRefusedOrNone) {
    kit_test::KitState lua;
    EXPECT_EQ(lua.eval("test.handler()"), refusal("handler", "no value"));
    EXPECT_EQ(lua.eval("test.optionalHandler()"), "none");
}

TEST(HandlerArgument, ACallChainThatNeverEndsIsNoHandler) {
    kit_test::KitState lua;
    ASSERT_EQ(lua.run("loop = setmetatable({}, {}) getmetatable(loop).__call = loop"), "");
    EXPECT_EQ(lua.eval("test.handler(loop)"), refusal("handler", "table"));
}

}  // namespace
