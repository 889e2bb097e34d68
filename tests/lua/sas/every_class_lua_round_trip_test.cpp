// Every class the command table can make, filled with random values inside
// each field's limits: its frame unpacks into a fresh message, that message
// goes into a Lua table, and the table packs a third message to the same
// field bytes and the same frame.
#include <gtest/gtest.h>
#include <lua.hpp>

#include <random>
#include <string>
#include <vector>

#include "lua/sas/lua_data_serial_unpack.h"
#include "sas/codec/data_connector.h"
#include "sas/codec/data_serial_pack.h"
#include "sas/codec/meter_table.h"
#include "sas/messages/command_table.h"
#include "sas/messages/real_time_events.h"
#include "tests/lua/sas/table_packing.h"
#include "tests/sas/codec/frame_bytes.h"

namespace {

using sas_test::hex;

// Takes the place of a script table: every number a random value its
// encoding carries, every list up to three items, every text a random
// length within its bounds, every optional field held or not at random.
class random_filler_t : public sas::data_serial_t {
public:
    explicit random_filler_t(std::mt19937_64& random) : data_serial_t(true), random(random) {}

    bool has_field(const char*) override { return pick(2) == 1; }
    sas::data_serial_t& bcd1(const char*, uint64_t& v) override { return bcd(v, 1); }
    sas::data_serial_t& bcd2(const char*, uint64_t& v) override { return bcd(v, 2); }
    sas::data_serial_t& bcd3(const char*, uint64_t& v) override { return bcd(v, 3); }
    sas::data_serial_t& bcd4(const char*, uint64_t& v) override { return bcd(v, 4); }
    sas::data_serial_t& bcd5(const char*, uint64_t& v) override { return bcd(v, 5); }
    sas::data_serial_t& bcd6(const char*, uint64_t& v) override { return bcd(v, 6); }
    sas::data_serial_t& bcd7(const char*, uint64_t& v) override { return bcd(v, 7); }
    sas::data_serial_t& bcd8(const char*, uint64_t& v) override { return bcd(v, 8); }
    sas::data_serial_t& bcd9(const char*, uint64_t& v) override { return bcd(v, 9); }
    sas::data_serial_t& bcd_n(const char*, uint64_t& v, int max, int) override { return bcd(v, unsigned(max)); }
    sas::data_serial_t& bin8(const char* n, uint64_t& v) override {
        const std::string name = n;
        if (name == "meter_code") {
            // A code the meter dictionary holds, of either width.
            static const uint8_t codes[] = {0x00, 0x05, 0x0D, 0x0E};
            v = codes[pick(4)];
        } else if (name == "meter_size") {
            v = pick(10);
        } else {
            v = pick(0x100);
        }
        return *this;
    }
    sas::data_serial_t& bin16(const char*, uint64_t& v) override { return bin(v, 2); }
    sas::data_serial_t& bin24(const char*, uint64_t& v) override { return bin(v, 3); }
    sas::data_serial_t& bin32(const char*, uint64_t& v) override { return bin(v, 4); }
    sas::data_serial_t& ascii(const char*, std::string& v, int max, int min) override { return text(v, max, min); }
    sas::data_serial_t& ascii_n(const char*, std::string& v, int max, int min) override { return text(v, max, min); }
    void begin_vector(const char*, size_t& count) override { count = pick(4); }

private:
    uint64_t pick(uint64_t below) { return std::uniform_int_distribution<uint64_t>(0, below - 1)(random); }
    sas::data_serial_t& bcd(uint64_t& v, unsigned bytes) {
        v = pick(sas::bcd_limit(bytes));
        return *this;
    }
    sas::data_serial_t& bin(uint64_t& v, unsigned bytes) {
        v = pick(uint64_t(1) << (8 * bytes));
        return *this;
    }
    sas::data_serial_t& text(std::string& v, int max, int min) {
        const size_t longest = size_t(max < 0 ? 8 : max);
        const size_t length = min < 0 ? longest : size_t(min) + pick(longest - size_t(min) + 1);
        v.clear();
        for (size_t i = 0; i < length; ++i)
            v.push_back(char(' ' + pick(95)));
        return *this;
    }
    std::mt19937_64& random;
};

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

    lua_State* L = luaL_newstate();
};

std::shared_ptr<sas::sas_data_t> make(const sas::command_info_t& entry, bool answer, sas::sas_data_pool_t* poll,
                                      uint8_t event) {
    auto message = answer ? entry.response_factory(sas::default_connector) : entry.poll_factory(sas::default_connector);
    message->address = 0x11;
    if (auto* response = dynamic_cast<sas::sas_data_response_t*>(message.get()))
        response->query = poll;
    // An event answer's fields are those of its record.
    if (auto* events = dynamic_cast<sas::event_response_FF_t*>(message.get()))
        events->event_data = sas::make_event_data(event);
    return message;
}

TEST_F(SasEveryClassThroughLua, RandomFieldsSurviveFrameAndTable) {
    const uint8_t events[] = {0x4F, 0x7C, 0x7E, 0x7F, 0x88, 0x8A, 0x8B, 0x8C};
    std::mt19937_64 random(25);
    int checked = 0;
    for (const sas::command_info_t& entry : sas::get_command_table()) {
        if (!entry.has_classes())
            continue;
        const auto poll = entry.poll_factory(sas::default_connector);
        poll->address = 0x11;
        auto* asked = dynamic_cast<sas::sas_data_pool_t*>(poll.get());
        for (const bool answer : {false, true}) {
            for (int round = 0; round < 16; ++round) {
                const uint8_t event = events[round % 8];
                const auto sent = make(entry, answer, asked, event);
                random_filler_t filler(random);
                sent->serialize(filler);
                std::vector<uint8_t> frame;
                sent->pack(frame);

                const auto received = make(entry, answer, asked, event);
                sas::unpack_buffer_t in{frame, 0};
                ASSERT_EQ(sas_test::error_text([&] { received->unpack(in); }), "")
                    << int(entry.command) << " answer " << answer << " " << hex(frame);
                std::vector<uint8_t> fields;
                sas::data_serial_pack_t writer(fields);
                received->serialize(writer);

                to_table(*received);
                const auto rebuilt = make(entry, answer, asked, event);
                std::vector<uint8_t> from_lua;
                ASSERT_EQ(sas_test::pack_from_table(L, *rebuilt, from_lua), "") << int(entry.command) << " answer " << answer;
                EXPECT_EQ(hex(from_lua), hex(fields)) << int(entry.command) << " answer " << answer;
                std::vector<uint8_t> again;
                rebuilt->pack(again);
                EXPECT_EQ(hex(again), hex(frame)) << int(entry.command) << " answer " << answer;
                EXPECT_EQ(lua_gettop(L), 0);
            }
            ++checked;
        }
    }
    EXPECT_GE(checked, 136);
}

}  // namespace
