#include "lua/sas/sas_frames_lua.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lua/kit/raw_api.h"
#include "lua/sas/lua_data_serial_pack.h"
#include "lua/sas/lua_data_serial_unpack.h"
#include "sas/codec/crc16.h"
#include "sas/codec/data_connector.h"
#include "sas/codec/errors.h"
#include "sas/codec/exception_table.h"
#include "sas/codec/unpack_buffer.h"
#include "sas/messages/command_table.h"

namespace lua::sas {
namespace {

using ::sas::command_info_t;
using ::sas::sas_data_t;
using Failure = std::optional<std::string>;

// "0x05", "0x7f", "0xa0": only inside failure texts.
std::string to_hex_code(uint8_t code) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02x", code);
    return text;
}

int fail(lua_State* L, const std::string& text, bool nilResult = false) {
    if (nilResult)
        lua_pushnil(L);
    else
        lua_pushboolean(L, 0);
    lua_pushlstring(L, text.data(), text.size());
    return 2;
}

std::string unknownCommand(uint8_t code) { return "unknown command = " + to_hex_code(code); }

const command_info_t& entryOf(uint8_t code) { return ::sas::get_command_table()[code]; }

// Whether the table has a message class for the frame's side; a code the
// table knows without classes is as unknown to the codec as any other.
bool decodable(const command_info_t& entry, bool answer) {
    return entry.known() && (answer ? bool(entry.response_factory) : bool(entry.poll_factory));
}

// The size and CRC checks before the message reads a byte. A variable frame
// without a length byte (the event answer, whose length is its event's) is
// measured by the message's own reading.
Failure checkFrame(const std::string_view frame, uint8_t fixedLength, bool hasLength, bool hasCrc) {
    const size_t n = frame.size();
    if (fixedLength != 0) {
        if (n != fixedLength)
            return "pack size = " + std::to_string(n) + " <> " + std::to_string(fixedLength);
    } else if (hasLength) {
        if (n < 3)
            return std::string("short packet, size < 3");
        const size_t expected = static_cast<uint8_t>(frame[2]) + (hasCrc ? 5u : 3u);
        if (n != expected)
            return "pack size = " + std::to_string(n) + " <> " + std::to_string(expected);
    }
    if (hasCrc && ::sas::crc16(reinterpret_cast<const uint8_t*>(frame.data()), n) != 0)
        return std::string("bad crc");
    return std::nullopt;
}

Failure unpackMessage(sas_data_t& message, std::string_view frame) {
    try {
        ::sas::unpack_buffer_t in{std::vector<uint8_t>(frame.begin(), frame.end()), 0};
        message.unpack(in);
        return std::nullopt;
    } catch (const ::sas::error_bcd_bad_format&) {
        return std::string("bad format");
    } catch (const std::exception& error) {
        return std::string("bad serial ") + error.what();
    }
}

// The message's fields into a new table left on top; a failure leaves nothing.
Failure pushFields(lua_State* L, sas_data_t& message) {
    lua_newtable(L);
    const int table = lua_gettop(L);
    try {
        lua_data_serial_unpack_t visitor(L, table);
        message.serialize(visitor);
        lua_settop(L, table);
        return std::nullopt;
    } catch (const std::exception& error) {
        lua_settop(L, table - 1);
        return std::string("bad serial ") + error.what();
    }
}

// The decoded frame: its fields (the table on top, taken), command, address,
// description, type and, for a frame to the global address of a poll class
// that may be sent there, broadcast.
int pushDecoded(lua_State* L, const command_info_t& entry, std::string_view frame, const char* type, bool broadcast) {
    const int fields = lua_gettop(L);
    lua_createtable(L, 0, 6);
    LuaIntf::setField(L, "command", static_cast<uint8_t>(frame[1]));
    LuaIntf::setField(L, "address", static_cast<uint8_t>(frame[0]));
    lua_pushnil(L);
    if (lua_next(L, fields) != 0) {
        lua_pop(L, 2);
        lua_pushvalue(L, fields);
        lua_setfield(L, -2, "data");
    }
    if (entry.description)
        LuaIntf::setField(L, "description", entry.description);
    LuaIntf::setField(L, "type", type);
    if (static_cast<uint8_t>(frame[0]) == 0 && broadcast) {
        LuaIntf::setField(L, "broadcast", true);
    }
    return 1;
}

bool pollBroadcast(const sas_data_t& poll) {
    const auto* asPoll = dynamic_cast<const ::sas::sas_data_pool_t*>(&poll);
    return asPoll && asPoll->broadcast;
}

std::string_view frameArgument(lua_State* L) {
    size_t size = 0;
    const char* bytes = luaL_checklstring(L, 1, &size);
    return {bytes, size};
}

int unpackGeneralPoll(lua_State* L, uint8_t byte) {
    if ((byte & 0x80) == 0)
        return fail(L, "general poll, not 0x8#");
    lua_createtable(L, 0, 3);
    LuaIntf::setField(L, "address", byte & 0x7F);
    LuaIntf::setField(L, "description", "General Poll");
    LuaIntf::setField(L, "type", "general_poll");
    return 1;
}

int unpackException(lua_State* L, uint8_t code) {
    const ::sas::exception_table_t& table = ::sas::get_exception_table();
    if (code >= table.size() || !table[code].defined())
        return fail(L, "unknown exception" + to_hex_code(code));
    const ::sas::exception_info_t& row = table[code];
    lua_createtable(L, 0, 4);
    LuaIntf::setField(L, "exception", code);
    LuaIntf::setField(L, "description", row.desc);
    LuaIntf::setField(L, "type", "exception");
    LuaIntf::setField(L, "exception_type", ::sas::exception_type_name(row.type));
    return 1;
}

// Both sides of a link decode alike: the entry, its class, the size and CRC
// checks, the message's own reading, then its fields into a table.
int unpackFrame(lua_State* L, std::string_view frame, bool answer) {
    const uint8_t code = static_cast<uint8_t>(frame[1]);
    const command_info_t& entry = entryOf(code);
    if (!decodable(entry, answer))
        return fail(L, unknownCommand(code));
    std::shared_ptr<sas_data_t> message;
    bool broadcast = false;
    if (answer) {
        message = entry.response_factory(::sas::default_connector);
        broadcast = entry.poll_factory && pollBroadcast(*entry.poll_factory(::sas::default_connector));
    } else {
        message = entry.poll_factory(::sas::default_connector);
        broadcast = pollBroadcast(*message);
    }
    Failure failure = checkFrame(frame, answer ? entry.response_length : entry.poll_length, message->has_length,
                                 message->has_crc);
    if (!failure)
        failure = unpackMessage(*message, frame);
    if (!failure)
        failure = pushFields(L, *message);
    if (failure)
        return fail(L, *failure);
    return pushDecoded(L, entry, frame, answer ? "response" : "long_poll", broadcast);
}

// A field of the packing table at index 1, read as Lua reads an integer
// argument; anything else is the table's argument error, "bad argument #1
// to 'pack_ans' (address: number expected, got nil)".
lua_Integer integerField(lua_State* L, const char* field) {
    lua_getfield(L, 1, field);
    int isInteger = 0;
    const lua_Integer value = lua_tointegerx(L, -1, &isInteger);
    if (!isInteger)
        luaL_argerror(L, 1,
                      lua_isnumber(L, -1) ? lua_pushfstring(L, "%s: number has no integer representation", field)
                                          : lua_pushfstring(L, "%s: number expected, got %s", field,
                                                            luaL_typename(L, -1)));
    lua_pop(L, 1);
    return value;
}

// Builds the frame of the packing table at index 1 on the side asked for.
int packFrame(lua_State* L, bool answer) {
    if (!lua_istable(L, 1))
        return fail(L, "arg is not table", true);
    const auto address = static_cast<uint8_t>(integerField(L, "address"));
    const auto code = static_cast<uint8_t>(integerField(L, "command"));
    lua_settop(L, 1);
    const command_info_t& entry = entryOf(code);
    if (!entry.known())
        return fail(L, unknownCommand(code));
    std::shared_ptr<sas_data_t> message;
    try {
        message = (answer ? entry.response_factory : entry.poll_factory)(::sas::default_connector);
    } catch (const std::exception& error) {
        return fail(L, std::string("bad pack ") + error.what());
    }
    // A poll class standing in for another code (FF's, whose event answers
    // the machine sends unasked) has no frame of this code: the host never
    // sends one.
    if (!answer && message->command != code)
        return fail(L, "command = " + to_hex_code(code) + " has no poll");
    if (answer && address == 0)
        return fail(L, "command = " + to_hex_code(code) + " address = 0");
    // The machine answers these polls with its address alone (the
    // acknowledgement): no command byte, length or CRC.
    if (answer && dynamic_cast<const ::sas::sas_data_responce_ack_nack_t*>(message.get())) {
        if (address > 0x7F)
            return fail(L, "command = " + to_hex_code(code) + " address > 127");
        const char acknowledgement = static_cast<char>(address);
        lua_pushlstring(L, &acknowledgement, 1);
        return 1;
    }
    std::vector<uint8_t> out{address, code};
    const size_t lengthAt = out.size();
    if (message->has_length)
        out.push_back(0);
    lua_getfield(L, 1, "data");
    Failure failure;
    try {
        lua_data_serial_pack_t visitor(out, L, 2);
        message->serialize(visitor);
        if (message->has_length) {
            const size_t body = out.size() - lengthAt - 1;
            // A length byte cannot state more; a wrapped one would shift the frame.
            if (body > 255)
                throw std::logic_error("pack length");
            out[lengthAt] = static_cast<uint8_t>(body);
        }
        if (message->has_crc) {
            const uint16_t crc = ::sas::crc16(out.data(), out.size());
            out.push_back(static_cast<uint8_t>(crc & 0xFF));
            out.push_back(static_cast<uint8_t>(crc >> 8));
        }
    } catch (const std::exception& error) {
        failure = std::string("bad serial ") + error.what();
    }
    if (failure)
        return fail(L, *failure);
    lua_pushlstring(L, reinterpret_cast<const char*>(out.data()), out.size());
    return 1;
}

}  // namespace

int unpackCommand(lua_State* L) {
    const std::string_view frame = frameArgument(L);
    if (frame.size() == 1)
        return unpackGeneralPoll(L, static_cast<uint8_t>(frame[0]));
    if (frame.empty())
        return fail(L, "short packet, size < 2");
    return unpackFrame(L, frame, false);
}

int unpackAnswer(lua_State* L) {
    const std::string_view frame = frameArgument(L);
    if (frame.empty())
        return fail(L, "empty data");
    if (frame.size() == 1)
        return unpackException(L, static_cast<uint8_t>(frame[0]));
    return unpackFrame(L, frame, true);
}

int packCommand(lua_State* L) { return packFrame(L, false); }

int packAnswer(lua_State* L) { return packFrame(L, true); }

}  // namespace lua::sas
