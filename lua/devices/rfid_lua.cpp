/*
 * Lets scripts drive the shared RFID reader and list the serial ports. The functions that need the
 * reader look it up at each call and return nothing while there is none; enableReader asks for one
 * on a given port. setLight, beep, read and write hand back a result object that may still be
 * busy. The script polls its busy() and error() and then takes the outcome with getResult(), which
 * gives nothing until the work has ended.
 */
#include "lua/devices/rfid_lua.h"

#include <lua.hpp>

#include <array>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "devices/rfid/global_rfid.h"
#include "devices/serial/serial_port_lock.h"
#include "lua/kit/lua_kit.h"
#include "lua/kit/raw_api.h"

namespace lua::devices {
namespace {

using ::devices::RfidThread;
using ::devices::RfidThreadResult;
using ::devices::RfidThreadResultRead;
using ::devices::RfidThreadResultWrite;

// The position is the colour number handed to the reader ("yellow" is 3), so the order must not
// change.
constexpr std::array<std::string_view, 4> kColours = {"off", "red", "green", "yellow"};

// One row of the lookup in cardTypeToStr; text points to a literal and needs no release.
struct CardTypeName {
    uint16_t type;
    const char* text;
};
constexpr CardTypeName kCardTypes[] = {{0x4400, "Ultra light"},    {0x0400, "Mifare 1k(S50)"}, {0x0200, "Mifare 4k(S70)"},
                                       {0x4403, "Mifare DESFire"}, {0x0800, "Mifare Pro"},     {0x0403, "Mifare ProX"},
                                       {0x0033, "SHC1102"}};

// The Lua value takes a share in the result, so the object stays alive while the script holds it.
// Returns 1, the count of pushed values, so that callers can return it directly.
int pushResult(lua_State* L, std::shared_ptr<RfidThreadResult> result) {
    LuaIntf::LuaValue<std::shared_ptr<RfidThreadResult>>::push(L, std::move(result));
    return 1;
}

int getPortNames(lua_State* L) {
    std::vector<std::string> names;
    ::devices::getSerialPortNames(names);
    lua_createtable(L, static_cast<int>(names.size()), 0);
    for (size_t i = 0; i < names.size(); ++i) {
        lua_pushlstring(L, names[i].data(), names[i].size());
        // Lua lists start at 1. Without ports the script gets an empty table, not nil.
        lua_rawseti(L, -2, static_cast<lua_Integer>(i + 1));
    }
    return 1;
}

int isEnabled(lua_State* L) {
    lua_pushboolean(L, ::devices::globalRfidThread() != nullptr);
    return 1;
}

// True on success and no value on refusal, so a script can test the result directly.
int enableReader(lua_State* L) {
    const std::string port(LuaIntf::checkText(L, 1));
    if (!::devices::enableGlobalRfidThread(port))
        return 0;
    lua_pushboolean(L, 1);
    return 1;
}

// Three answers: nothing without a reader, false for a reader that is not connected, true for one
// that is.
int isConnected(lua_State* L) {
    const auto reader = ::devices::globalRfidThread();
    if (!reader)
        return 0;
    lua_pushboolean(L, reader->isConnected());
    return 1;
}

int getDeviceInfo(lua_State* L) {
    const auto reader = ::devices::globalRfidThread();
    if (!reader)
        return 0;
    const std::string model = reader->getModel();
    const std::string port = reader->getPortName();
    // Both or nothing: a script that gets the table can rely on model and port being filled.
    if (model.empty() || port.empty())
        return 0;
    lua_createtable(L, 0, 2);
    LuaIntf::setField(L, "model", model);
    LuaIntf::setField(L, "port", port);
    return 1;
}

int getCardInfo(lua_State* L) {
    const auto reader = ::devices::globalRfidThread();
    if (!reader)
        return 0;
    // Serial and type come from one call, so they are taken together; an empty serial gives the
    // script nothing.
    const ::devices::RfidCardInfo card = reader->getCardInfo();
    if (card.serial.empty())
        return 0;
    lua_createtable(L, 0, 2);
    LuaIntf::setField(L, "serial", card.serial);
    LuaIntf::setField(L, "cardType", card.cardType);
    return 1;
}

int cardTypeToStr(lua_State* L) {
    const lua_Integer type = luaL_checkinteger(L, 1);
    for (const CardTypeName& known : kCardTypes) {
        // Compared at full width, so 0x10400 does not match the row of 0x0400.
        if (known.type == type) {
            lua_pushstring(L, known.text);
            return 1;
        }
    }
    // Room for the longest case: 11 characters of prefix, 16 hexadecimal digits for a negative
    // number and the terminator make 28. An unlisted 0x0404 reads "CardType=0x0404".
    char text[32];
    std::snprintf(text, sizeof text, "CardType=0x%04llx", static_cast<unsigned long long>(type));
    lua_pushstring(L, text);
    return 1;
}

int setLight(lua_State* L) {
    const std::string_view name = LuaIntf::checkText(L, 1);
    // Arguments are checked before the reader is looked up, so a wrong type is an error even
    // without a reader. A period left out is passed on as -1.
    const int32_t period = lua_isnoneornil(L, 2) ? -1 : LuaIntf::checkInt(L, 2);
    const auto reader = ::devices::globalRfidThread();
    if (!reader)
        return 0;
    for (size_t colour = 0; colour < kColours.size(); ++colour)
        if (kColours[colour] == name)
            return pushResult(L, reader->setLight(static_cast<uint8_t>(colour), period));
    // An unknown colour name starts nothing and raises no error.
    return 0;
}

int beep(lua_State* L) {
    // Keeps the low eight bits: 256 becomes 0 and -1 becomes 255.
    const auto value = static_cast<uint8_t>(luaL_checkinteger(L, 1) & 0xFF);
    const auto reader = ::devices::globalRfidThread();
    if (!reader)
        return 0;
    return pushResult(L, reader->beep(value));
}

// The key text's first character is the key type ('B': key B), the rest the
// key bytes; an empty text is key A with the default key.
struct CardKey {
    // Raw bytes, not hexadecimal text; may be empty.
    std::string bytes;
    // Stays a space when the text is empty.
    char type = ' ';
};

// Throws on a key that is too long, so it is called inside guardedCall.
CardKey cardKey(lua_State* L, int index) {
    const std::string_view text = LuaIntf::checkText(L, index);
    CardKey key;
    if (!text.empty()) {
        key.type = text[0];
        key.bytes = std::string(text.substr(1));
    }
    // Measured without the type character: "B" and six bytes make a text of seven.
    if (key.bytes.size() > ::devices::kLongestCardKey)
        throw std::runtime_error("key longer than 6 bytes");
    return key;
}

// Everything is read from the stack before the reader is looked up, so a malformed call fails in
// the same way with or without a reader.
int readBlocks(lua_State* L) {
    return LuaIntf::guardedCall(L, LuaIntf::ErrorAt::CallerPosition, [](lua_State* L) {
        const std::string serial(LuaIntf::checkText(L, 1));
        const CardKey key = cardKey(L, 2);
        luaL_checktype(L, 3, LUA_TTABLE);
        std::vector<uint16_t> blocks;
        // The list ends at the first nil: {4, 5, nil, 7} gives blocks 4 and 5.
        for (lua_Integer i = 1; lua_rawgeti(L, 3, i) != LUA_TNIL; ++i) {
            // Strict: neither 4.0 nor "4" passes.
            if (!lua_isinteger(L, -1))
                throw std::runtime_error("blocks: integer expected, got " + std::string(luaL_typename(L, -1)));
            blocks.push_back(static_cast<uint16_t>(lua_tointeger(L, -1)));
            lua_pop(L, 1);
        }
        // Removes the nil that ended the loop.
        lua_pop(L, 1);
        const auto reader = ::devices::globalRfidThread();
        if (!reader)
            return 0;
        return pushResult(L, reader->read(serial, key.bytes, key.type, std::move(blocks)));
    });
}

// Works like readBlocks, but each list entry is a table with the block number n and its data.
int writeBlocks(lua_State* L) {
    return LuaIntf::guardedCall(L, LuaIntf::ErrorAt::CallerPosition, [](lua_State* L) {
        const std::string serial(LuaIntf::checkText(L, 1));
        const CardKey key = cardKey(L, 2);
        luaL_checktype(L, 3, LUA_TTABLE);
        std::vector<::devices::RfidWriteItem> items;
        for (lua_Integer i = 1; lua_rawgeti(L, 3, i) != LUA_TNIL; ++i) {
            if (!lua_istable(L, -1))
                throw std::runtime_error("items: table expected, got " + std::string(luaL_typename(L, -1)));
            lua_getfield(L, -1, "n");
            if (!lua_isinteger(L, -1))
                throw std::runtime_error("n: integer expected, got " + std::string(luaL_typename(L, -1)));
            const auto number = static_cast<uint16_t>(lua_tointeger(L, -1));
            // The index is -2 because n now lies on top of the item.
            lua_getfield(L, -2, "data");
            // Asks for the exact type, because lua_tolstring would turn a number into its digits
            // and write those to the card.
            if (lua_type(L, -1) != LUA_TSTRING)
                throw std::runtime_error("data: string expected, got " + std::string(luaL_typename(L, -1)));
            size_t length = 0;
            const char* data = lua_tolstring(L, -1, &length);
            // Copied before the pop, as the pointer holds only while Lua keeps the string.
            items.push_back({number, std::string(data, length)});
            // Drops data, n and the item, so that the next round finds the stack as this one did.
            lua_pop(L, 3);
        }
        lua_pop(L, 1);
        const auto reader = ::devices::globalRfidThread();
        if (!reader)
            return 0;
        return pushResult(L, reader->write(serial, key.bytes, key.type, std::move(items)));
    });
}

int getResult(lua_State* L) {
    const RfidThreadResult* result = LuaIntf::CppObject::fetch<RfidThreadResult>(L, 1);
    // The blocks may be read only after this test, since until then the result is still being
    // worked on. A script tells "not yet" (nil) from "done" (a table).
    if (result->isBusy())
        return 0;
    // The dynamic type decides the shape: a read gives entries {n, data}, a write {n, ok}. An
    // error is not reported here; the script asks error() for it.
    if (const auto* read = dynamic_cast<const RfidThreadResultRead*>(result)) {
        lua_createtable(L, static_cast<int>(read->blocks.size()), 0);
        for (size_t i = 0; i < read->blocks.size(); ++i) {
            lua_createtable(L, 0, 2);
            LuaIntf::setField(L, "n", read->blocks[i].number);
            LuaIntf::setField(L, "data", read->blocks[i].data);
            lua_rawseti(L, -2, static_cast<lua_Integer>(i + 1));
        }
    } else if (const auto* write = dynamic_cast<const RfidThreadResultWrite*>(result)) {
        lua_createtable(L, static_cast<int>(write->blocks.size()), 0);
        for (size_t i = 0; i < write->blocks.size(); ++i) {
            lua_createtable(L, 0, 2);
            LuaIntf::setField(L, "n", write->blocks[i].number);
            LuaIntf::setField(L, "ok", write->blocks[i].ok);
            lua_rawseti(L, -2, static_cast<lua_Integer>(i + 1));
        }
    } else {
        // Neither a read nor a write, as with a light or a beep: the empty table only says that
        // the work has ended.
        lua_newtable(L);
    }
    return 1;
}

}  // namespace

// The rfid module is closed before the class begins, so RfidResult lies directly in oxy. getResult
// is bound in its raw stack form because the table it returns depends on the kind of result.
void RfidResultClass::init() {
    LuaIntf::LuaBinding(state)
        .beginModule("oxy")
        .beginModule("serialPort")
        .addFunction("getPortNames", &getPortNames)
        .endModule()
        .beginModule("rfid")
        .addFunction("isEnabled", &isEnabled)
        .addFunction("enableReader", &enableReader)
        .addFunction("isConnected", &isConnected)
        .addFunction("getDeviceInfo", &getDeviceInfo)
        .addFunction("getCardInfo", &getCardInfo)
        .addFunction("cardTypeToStr", &cardTypeToStr)
        .addFunction("setLight", &setLight)
        .addFunction("beep", &beep)
        .addFunction("read", &readBlocks)
        .addFunction("write", &writeBlocks)
        .endModule()
        .beginClass<RfidThreadResult>("RfidResult")
        .addFunction("busy", [](const RfidThreadResult* result) { return result->isBusy(); })
        .addFunction("error", [](const RfidThreadResult* result) { return result->isError(); })
        .addFunction("getResult", &getResult)
        .endClass()
        .endModule();
}

}  // namespace lua::devices
