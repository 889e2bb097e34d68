// Every class the command table can make, filled with random values inside
// each field's limits: its frame unpacks into a fresh object of the class
// with the same fields, which packs to the same bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "sas/messages/command_table.h"
#include "tests/sas/messages/frame_cases.h"

namespace {

using namespace sas_test;

// Takes the place of a script table with random values: numbers below the
// limit of their encoding, texts of a random length within their bounds,
// lists of up to ten items, and a random number of the optional fields,
// the first ones (only the last can be left out of a frame).
class random_filler_t : public sas::data_serial_t {
public:
    explicit random_filler_t(std::mt19937_64& random) : data_serial_t(true), _random(random) {
        _optionals_held = below(4);
    }

    bool has_field(const char*) override { return _optionals_asked++ < _optionals_held; }

    sas::data_serial_t& bcd1(const char*, uint64_t& v) override { return bcd(v, 1); }
    sas::data_serial_t& bcd2(const char*, uint64_t& v) override { return bcd(v, 2); }
    sas::data_serial_t& bcd3(const char*, uint64_t& v) override { return bcd(v, 3); }
    sas::data_serial_t& bcd4(const char*, uint64_t& v) override { return bcd(v, 4); }
    sas::data_serial_t& bcd5(const char*, uint64_t& v) override { return bcd(v, 5); }
    sas::data_serial_t& bcd6(const char*, uint64_t& v) override { return bcd(v, 6); }
    sas::data_serial_t& bcd7(const char*, uint64_t& v) override { return bcd(v, 7); }
    sas::data_serial_t& bcd8(const char*, uint64_t& v) override { return bcd(v, 8); }
    sas::data_serial_t& bcd9(const char*, uint64_t& v) override { return bcd(v, 9); }
    sas::data_serial_t& bcd_n(const char*, uint64_t& v, int max, int) override {
        return bcd(v, unsigned(std::min(max, 9)));
    }
    sas::data_serial_t& bin8(const char* n, uint64_t& v) override {
        const std::string name = n;
        if (name == "meter_code") {
            // Codes the meter dictionary holds, of both widths.
            static const uint8_t codes[] = {0x00, 0x05, 0x0D, 0x0C};
            v = codes[below(4)];
        } else if (name == "coin_in_meter_size") {
            v = below(10);
        } else {
            v = below(0x100);
        }
        return *this;
    }
    sas::data_serial_t& bin16(const char*, uint64_t& v) override { return bin(v, 2); }
    sas::data_serial_t& bin24(const char*, uint64_t& v) override { return bin(v, 3); }
    sas::data_serial_t& bin32(const char*, uint64_t& v) override { return bin(v, 4); }
    sas::data_serial_t& ascii(const char*, std::string& v, int max, int min) override {
        // A length byte counts at most 255 bytes, and the longest text
        // shares them with two other fields.
        const uint64_t longest = uint64_t(std::min(max, 253));
        const uint64_t shortest = min < 0 ? longest : uint64_t(min);
        v.assign(size_t(shortest + below(longest - shortest + 1)), ' ');
        for (char& c : v)
            c = char(0x20 + below(0x5F));
        return *this;
    }
    sas::data_serial_t& ascii_n(const char* n, std::string& v, int max, int min) override {
        return ascii(n, v, max, min);
    }
    void begin_vector(const char*, size_t& count) override { count = size_t(below(11)); }

private:
    uint64_t below(uint64_t limit) { return std::uniform_int_distribution<uint64_t>(0, limit - 1)(_random); }
    sas::data_serial_t& bcd(uint64_t& v, unsigned bytes) {
        v = below(sas::bcd_limit(bytes));
        return *this;
    }
    sas::data_serial_t& bin(uint64_t& v, unsigned bytes) {
        v = below(uint64_t(1) << (8 * bytes));
        return *this;
    }

    std::mt19937_64& _random;
    int _optionals_held;
    int _optionals_asked = 0;
};

TEST(SasRandomRoundTrip, EveryClassKeepsItsFields) {
    std::mt19937_64 random(25);
    for (const sas::command_info_t& entry : sas::get_command_table()) {
        if (!entry.has_classes())
            continue;
        for (const bool answer : {false, true}) {
            for (int round = 0; round < 40; ++round) {
                const auto poll = make(entry.command, false);
                const auto fresh = [&] {
                    auto message = make(entry.command, answer);
                    if (auto* response = dynamic_cast<sas::sas_data_response_t*>(message.get()))
                        response->query = dynamic_cast<sas::sas_data_pool_t*>(poll.get());
                    return message;
                };
                const auto message = fresh();
                message->address = uint8_t(1 + round);
                random_filler_t filler(random);
                message->serialize(filler);
                std::vector<uint8_t> frame;
                ASSERT_EQ(error_text([&] { message->pack(frame); }), "") << int(entry.command) << " answer " << answer;
                const auto read = fresh();
                sas::unpack_buffer_t in{frame, 0};
                ASSERT_EQ(error_text([&] { read->unpack(in); }), "") << int(entry.command) << " answer " << answer
                                                                   << ": " << hex(frame);
                EXPECT_EQ(dump(*read), dump(*message)) << int(entry.command) << " answer " << answer;
                std::vector<uint8_t> again;
                read->pack(again);
                EXPECT_EQ(hex(again), hex(frame)) << int(entry.command) << " answer " << answer;
            }
        }
    }
}

}  // namespace
