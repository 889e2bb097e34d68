// The JSON functions on arbitrary text: a value or nil and a message, never a
// crash, a Lua panic or a leak; every value fromJSON builds goes back to
// JSON, and every text the functions write parses again.
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include <lua.hpp>

#include "lua/script/json_lua.h"
#include "script/json_tree.h"

namespace {

lua_State* state() {
    static lua_State* L = luaL_newstate();
    return L;
}

bool parses(const std::string& text) {
    rapidjson::Document document;
    size_t offset = 0;
    return qm2::parseJson(text.c_str(), document, offset);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    lua_State* L = state();

    std::string pretty;
    size_t offset = 0;
    const bool rewritten = qm2::json_pretty(text.c_str(), pretty, offset);
    if (rewritten != parses(text) || (rewritten && !parses(pretty)))
        std::abort();

    int results = 0;
    try {
        results = qm2::fromJSON(L, text.c_str());
    } catch (const std::runtime_error&) {
        // "numeric cast": an integer that a double cannot hold exactly.
        if (lua_gettop(L) != 0)
            std::abort();
        return 0;
    }
    if (results == 1) {
        for (const bool prettyForm : {false, true})
            if (!parses(qm2::toJSON(L, 1, prettyForm)))
                std::abort();
    }
    lua_settop(L, 0);
    return 0;
}
