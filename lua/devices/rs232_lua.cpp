// The port object holds its worker by a shared pointer: collecting the last
// Lua reference stops the worker. Results are shared with the worker, so a
// script may poll one after dropping its port.
#include "lua/devices/rs232_lua.h"

#include <lua.hpp>

#include <array>
#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "devices/serial/rs232_thread.h"
#include "lua/kit/lua_kit.h"
#include "lua/kit/raw_api.h"

namespace lua::devices {
namespace {

using ::devices::Rs232Thread;
using ::devices::Rs232ThreadReadResult;
using ::devices::Rs232ThreadResult;

// The worker receives the position in this table, not the rate: 9600 is sent as 3. New rates can
// only go at the end, or every later rate changes its number.
constexpr std::array<lua_Integer, 9> kBauds = {300, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 250000};
// The position is the parity code given to the port, at opening and in setParity alike: "none" is
// 0, "even" is 2.
constexpr std::array<std::string_view, 5> kParities = {"none", "odd", "even", "mark", "space"};

// Linear search that returns the first match, or -1 when the value is absent. Callers must test
// the sign before casting to uint32_t, which would turn -1 into 4294967295.
template <class Table>
int indexIn(const Table& table, const typename Table::value_type& value) {
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i] == value)
            return static_cast<int>(i);
    return -1;
}

// Matches the whole name exactly, so "Even" is refused. It reports failure by a C++ exception, so
// both callers run it inside guardedCall.
uint32_t parityKind(std::string_view name) {
    const int kind = indexIn(kParities, name);
    if (kind < 0)
        throw std::runtime_error("parity not supported");
    return static_cast<uint32_t>(kind);
}

// The field's value (on top), checked like an argument: Lua's argument error
// for the settings table with "<field>: <type> expected, got <type>".
[[noreturn]] void fieldTypeError(lua_State* L, const char* field, const char* expected) {
    luaL_argerror(L, 2, lua_pushfstring(L, "%s: %s expected, got %s", field, expected, luaL_typename(L, -1)));
    std::abort();  // luaL_argerror does not return
}

std::string textField(lua_State* L, const char* field) {
    lua_getfield(L, 2, field);
    // Numbers pass as they do for Lua's own string arguments; nil does not, so the field is
    // mandatory.
    if (lua_type(L, -1) != LUA_TSTRING && lua_type(L, -1) != LUA_TNUMBER)
        fieldTypeError(L, field, "string");
    size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    // Copied before the pop: once the value is off the stack, Lua may collect the string that text
    // points into. The explicit length keeps embedded zero bytes.
    std::string value(text, length);
    lua_pop(L, 1);
    return value;
}

// Without a fallback a nil field fails the integer check, which is what makes "baud" mandatory.
// With one, only nil takes the default. lua_isinteger looks at the stored kind, so 9600.0 and
// "9600" are refused, not converted.
lua_Integer integerField(lua_State* L, const char* field, std::optional<lua_Integer> fallback) {
    lua_getfield(L, 2, field);
    if (lua_isnil(L, -1) && fallback) {
        lua_pop(L, 1);
        return *fallback;
    }
    if (!lua_isinteger(L, -1))
        fieldTypeError(L, field, "integer");
    const lua_Integer value = lua_tointeger(L, -1);
    lua_pop(L, 1);
    return value;
}

int openPort(lua_State* L) {
    return LuaIntf::guardedCall(L, LuaIntf::ErrorAt::CallerPosition, [](lua_State* L) {
        Rs232Thread* port = LuaIntf::CppObject::fetch<Rs232Thread>(L, 1);
        if (!lua_istable(L, 2))
            throw std::runtime_error("argument not table");
        const std::string name = textField(L, "port");
        const int baud = indexIn(kBauds, integerField(L, "baud", std::nullopt));
        if (baud < 0)
            throw std::runtime_error("baud not supported");
        const lua_Integer dataBits = integerField(L, "data_bit", 8);
        if (dataBits < 5 || dataBits > 8)
            throw std::runtime_error("data bit not supported");
        lua_getfield(L, 2, "parity");
        std::string parity = "none";
        if (!lua_isnil(L, -1)) {
            if (lua_type(L, -1) != LUA_TSTRING && lua_type(L, -1) != LUA_TNUMBER)
                fieldTypeError(L, "parity", "string");
            // A number is turned into text here, matches no parity name and ends as "parity not
            // supported" rather than as a type error.
            parity = lua_tostring(L, -1);
        }
        lua_pop(L, 1);
        const uint32_t parityIndex = parityKind(parity);
        const lua_Integer stopBits = integerField(L, "stop_bit", 1);
        if (stopBits != 1 && stopBits != 2)
            throw std::runtime_error("stop bit not supported");
        // The port takes zero-based codes, hence the subtractions: 9600 baud, 8 data bits, no
        // parity and 1 stop bit arrive as 3, 3, 0 and 0. The range checks above keep both
        // subtractions from going below zero.
        LuaIntf::LuaValue<std::shared_ptr<Rs232ThreadResult>>::push(
            L, port->open(name, static_cast<uint32_t>(baud), static_cast<uint32_t>(dataBits - 5), parityIndex,
                          static_cast<uint32_t>(stopBits - 1), 0));
        return 1;
    });
}

int setParity(lua_State* L) {
    return LuaIntf::guardedCall(L, LuaIntf::ErrorAt::CallerPosition, [](lua_State* L) {
        Rs232Thread* port = LuaIntf::CppObject::fetch<Rs232Thread>(L, 1);
        const uint32_t kind = parityKind(LuaIntf::checkText(L, 2));
        LuaIntf::LuaValue<std::shared_ptr<Rs232ThreadResult>>::push(L, port->setParity(kind));
        return 1;
    });
}

// The port is given its own std::string, so the pending write does not depend on the Lua string
// staying alive.
int writeBytes(lua_State* L) {
    Rs232Thread* port = LuaIntf::CppObject::fetch<Rs232Thread>(L, 1);
    LuaIntf::LuaValue<std::shared_ptr<Rs232ThreadResult>>::push(L, port->write(std::string(LuaIntf::checkText(L, 2))));
    return 1;
}

}  // namespace

void Rs232ResultClass::init() {
    LuaIntf::LuaBinding(state)
        .beginModule("oxy")
        .beginClass<Rs232ThreadResult>("Rs232Result")
        .addFunction("busy", [](const Rs232ThreadResult* result) { return result->busy(); })
        .addFunction("error", [](const Rs232ThreadResult* result) { return result->error(); })
        .endClass()
        .endModule();
}

// Declared as an extension of the plain result, so busy and error need no second registration
// here.
void Rs232ResultReadClass::init() {
    LuaIntf::LuaBinding(state)
        .beginModule("oxy")
        .beginExtendClass<Rs232ThreadReadResult, Rs232ThreadResult>("Rs232ResultRead")
        .addFunction("getData", [](const Rs232ThreadReadResult* result) { return result->getData(); })
        .addFunction("isParityError", [](const Rs232ThreadReadResult* result) { return result->isParityError(); })
        .endClass()
        .endModule();
}

// open, setParity and write read their arguments from the Lua stack and are bound as raw
// functions; close and read take none besides the port.
void Rs232Class::init() {
    LuaIntf::LuaBinding(state)
        .beginModule("oxy")
        .beginClass<Rs232Thread>("Rs232")
        .addConstructor([]() { return std::make_shared<Rs232Thread>(); })
        .addFunction("open", &openPort)
        .addFunction("setParity", &setParity)
        .addFunction("close", [](Rs232Thread* port) { return port->close(); })
        .addFunction("write", &writeBytes)
        .addFunction("read", [](Rs232Thread* port) { return port->read(); })
        .endClass()
        .endModule();
}

}  // namespace lua::devices
