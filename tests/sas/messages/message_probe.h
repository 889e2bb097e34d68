#pragma once
// Test tools for the message classes: a visitor that gives every field a
// value of its full width, and a connector that records what the handlers
// ask of it.
#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "sas/codec/data_connector.h"
#include "sas/codec/data_serial.h"
#include "sas/messages/meter_polls.h"
#include "tests/sas/messages/width_visitor.h"

namespace sas_test {

// Takes the place of a script table: every number gets the widest value its
// encoding carries (meter codes cycle through codes the meter dictionary
// holds, of both widths; parsing codes 0), every list three items, every
// text its longest.
class field_filler_t : public width_visitor_t {
public:
    sas::data_serial_t& bcd_n(const char* n, uint64_t& v, int max, int) override { return bcd(n, v, unsigned(max)); }
    sas::data_serial_t& bin8(const char* n, uint64_t& v) override {
        if (std::string(n) == "meter_code") {
            static const uint8_t codes[] = {0x00, 0x0D, 0x05};
            v = codes[meter_codes++ % 3];
            fields.push_back(n);
            return *this;
        }
        // A BCD width the visitor can write: 4, none, the widest.
        if (std::string(n) == "meter_size") {
            static const uint8_t sizes[] = {4, 0, 9};
            v = sizes[meter_sizes++ % 3];
            fields.push_back(n);
            return *this;
        }
        // The widest meter that a size byte may announce.
        if (std::string(n) == "coin_in_meter_size") {
            v = 9;
            fields.push_back(n);
            return *this;
        }
        // The one ticket layout that is known is that of parsing code 0.
        if (std::string(n) == "parsing_code") {
            v = 0;
            fields.push_back(n);
            return *this;
        }
        return bin(n, v, 1);
    }
    sas::data_serial_t& ascii(const char* n, std::string& v, int max, int min) override {
        // A length byte counts at most 255 bytes: the longest text (B0's 255)
        // shares them with two other fields, and the texts of one message
        // (72's three) together with the fields before them.
        const int left = min < 0 ? 253 : std::max(253 - int(used), min);
        v.assign(size_t(max < 0 ? 0 : std::min(max, left)), 'A');
        used += v.size() + 1;
        fields.push_back(n);
        return *this;
    }
    void begin_vector(const char*, size_t& count) override { count = 3; }
    // Every optional field is held.
    bool has_field(const char*) override { return true; }

    std::vector<std::string> fields;  // every field visited, in order

private:
    sas::data_serial_t& bcd(const char* n, uint64_t& v, unsigned bytes) override {
        v = 0;
        for (unsigned i = 0; i < 2 * bytes && i < 19; ++i)
            v = v * 10 + (9 - i % 10);
        used += bytes;
        fields.push_back(n);
        return *this;
    }
    sas::data_serial_t& bin(const char* n, uint64_t& v, unsigned bytes) override {
        v = (uint64_t(1) << (8 * bytes)) - 1;
        used += bytes;
        fields.push_back(n);
        return *this;
    }
    unsigned meter_codes = 0;
    unsigned meter_sizes = 0;
    size_t used = 0;  // bytes of the fields so far, at their widest
};

// Records each call; meters answer from `meters` (missing ones are 0), and
// a meter code in `failing` makes read_meter throw.
class recording_connector_t : public sas::data_connector_t {
public:
    void execute_command(unsigned action) override { calls.push_back("execute_command " + std::to_string(action)); }
    uint64_t read_meter(uint32_t code, uint32_t game, uint8_t& size) override {
        calls.push_back("read_meter " + std::to_string(code) + " " + std::to_string(game) + " " +
                        std::to_string(size));
        if (failing.count(code))
            throw std::runtime_error("meter failed");
        const auto found = meters.find(code);
        return found == meters.end() ? 0 : found->second;
    }
    void write_meter(uint32_t code, uint32_t game, uint64_t value, uint8_t size) override {
        calls.push_back("write_meter " + std::to_string(code) + " " + std::to_string(game) + " " +
                        std::to_string(value) + " " + std::to_string(size));
    }
    void write(sas::config_bill_den_08_t&) override { calls.push_back("write 08"); }
    void read(sas::handpay_info_1B_t& message) override {
        calls.push_back("read 1B");
        message.amount = 777;
    }
    void write(sas::handpay_info_1B_t&) override { calls.push_back("write 1B"); }
    void delay_game(uint16_t delay) override { calls.push_back("delay_game " + std::to_string(delay)); }

    std::vector<std::string> calls;
    std::map<uint32_t, uint64_t> meters;
    std::set<uint32_t> failing;
};

}  // namespace sas_test
