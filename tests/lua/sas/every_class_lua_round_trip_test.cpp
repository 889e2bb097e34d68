// Every class the command table can make, filled with random values inside
// each field's limits, through Lua both ways:
// - its frame unpacks into a fresh message, that message goes into a Lua
//   table, and the table packs a third message to the same field bytes and
//   the same frame;
// - oxy.sas decodes the frame into its table, and packing that table gives
//   the frame back.
#include <gtest/gtest.h>
#include <lua.hpp>

#include <random>
#include <string>
#include <vector>

#include "lua/sas/lua_data_serial_unpack.h"
#include "lua/sas/sas_frames_lua.h"
#include "sas/codec/data_serial_pack.h"
#include "sas/messages/command_table.h"
#include "tests/lua/sas/table_packing.h"
#include "tests/sas/codec/frame_bytes.h"
#include "tests/sas/messages/random_fields.h"

namespace {

using sas_test::hex;

constexpr int rounds = 16;

class SasEveryClassThroughLua : public ::testing::Test {
protected:
    void SetUp() override { luaL_openlibs(L); }
    void TearDown() override { lua_close(L); }

    // The message's fields as a table left on the stack.
    void to_table(sas::sas_data_t& message) {
        lua_newtable(L);
        lua::sas::lua_data_serial_unpack_t visitor(L, lua_gettop(L));
        message.serialize(visitor);
    }

    // Calls one of oxy.sas's frame functions on the value on top (taken);
    // its result stays on top. Returns "" when it gave a result, else the
    // failure text it returned or the Lua error it raised.
    std::string call(lua_CFunction function) {
        lua_pushcfunction(L, function);
        lua_insert(L, -2);
        if (lua_pcall(L, 1, 2, 0) != LUA_OK) {
            std::string error = lua_tostring(L, -1);
            lua_pop(L, 1);
            return "error: " + error;
        }
        if (lua_toboolean(L, -2)) {
            lua_pop(L, 1);
            return "";
        }
        std::string failure = lua_isstring(L, -1) ? lua_tostring(L, -1) : "no text";
        lua_pop(L, 2);
        return failure;
    }

    // oxy.sas's decoding of the frame, packed again by oxy.sas: "" when it
    // gives the frame back, else what went wrong.
    std::string decode_and_pack(const std::vector<uint8_t>& frame, bool answer) {
        lua_pushlstring(L, reinterpret_cast<const char*>(frame.data()), frame.size());
        std::string failure = call(answer ? lua::sas::unpackAnswer : lua::sas::unpackCommand);
        if (!failure.empty())
            return "decoding: " + failure;
        failure = call(answer ? lua::sas::packAnswer : lua::sas::packCommand);
        if (!failure.empty())
            return "packing: " + failure;
        size_t size = 0;
        const char* bytes = lua_tolstring(L, -1, &size);
        const std::vector<uint8_t> packed(bytes, bytes + size);
        lua_pop(L, 1);
        return packed == frame ? "" : "packed " + hex(packed);
    }

    // oxy.sas packing a table of the code's address and command only.
    std::string pack_bare(uint8_t address, uint8_t code, bool answer) {
        lua_createtable(L, 0, 2);
        lua_pushinteger(L, address);
        lua_setfield(L, -2, "address");
        lua_pushinteger(L, code);
        lua_setfield(L, -2, "command");
        const std::string failure = call(answer ? lua::sas::packAnswer : lua::sas::packCommand);
        if (failure.empty())
            lua_pop(L, 1);
        return failure;
    }

    lua_State* L = luaL_newstate();
};

TEST_F(SasEveryClassThroughLua, RandomFieldsSurviveFrameAndTable) {
    std::mt19937_64 random(25);
    int checked = 0;
    for (const sas::command_info_t& entry : sas::get_command_table()) {
        if (!entry.has_classes())
            continue;
        for (const bool answer : {false, true}) {
            for (int round = 0; round < rounds; ++round) {
                // Answers are never sent to the global address 0.
                const auto poll = entry.poll_factory(sas::default_connector);
                poll->address = uint8_t(1 + random() % 0x7F);
                const auto sent = sas_test::round_message(entry.command, answer, *poll, round);
                sas_test::fill_at_random(*sent, random);
                std::vector<uint8_t> frame;
                sent->pack(frame);
                const std::string what = hex(std::vector<uint8_t>{entry.command}) + (answer ? " answer " : " poll ") +
                                         hex(frame);

                const auto received = sas_test::round_message(entry.command, answer, *poll, round);
                sas::unpack_buffer_t in{frame, 0};
                ASSERT_EQ(sas_test::error_text([&] { received->unpack(in); }), "") << what;
                std::vector<uint8_t> fields;
                sas::data_serial_pack_t writer(fields);
                received->serialize(writer);

                to_table(*received);
                const auto rebuilt = sas_test::round_message(entry.command, answer, *poll, round);
                std::vector<uint8_t> from_lua;
                ASSERT_EQ(sas_test::pack_from_table(L, *rebuilt, from_lua), "") << what;
                EXPECT_EQ(hex(from_lua), hex(fields)) << what;
                std::vector<uint8_t> again;
                rebuilt->pack(again);
                EXPECT_EQ(hex(again), hex(frame)) << what;

                if (!answer && sent->command != entry.command) {
                    // The stand-in poll of the event answers is never sent.
                    EXPECT_EQ(entry.command, 0xFF) << what;
                    EXPECT_EQ(pack_bare(poll->address, entry.command, false), "command = 0xff has no poll") << what;
                } else if (frame.size() == 1) {
                    // A one-byte acknowledgement: oxy.sas reads a single byte
                    // as an exception code and builds frames of address and
                    // command only.
                } else if (answer && entry.command == 0xFF) {
                    // An event answer decodes, but a table cannot give it its
                    // record.
                    EXPECT_EQ(decode_and_pack(frame, true), "packing: bad serial no event data") << what;
                } else {
                    EXPECT_EQ(decode_and_pack(frame, answer), "") << what;
                }
                EXPECT_EQ(lua_gettop(L), 0) << what;
            }
            ++checked;
        }
    }
    EXPECT_GE(checked, 2 * 119);
}

}  // namespace
