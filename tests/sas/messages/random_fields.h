#pragma once
// Test visitors for round trips: one that gives every field a random value
// inside its encoding's limits, and one that lists the values a message
// holds, so that two messages can be compared field by field.
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "sas/codec/data_serial.h"

namespace sas_test {

// What the random values of one class must respect beyond the encodings.
struct fill_rules_t {
    std::map<std::string, std::vector<uint64_t>> choices;  // a field takes one of these
    size_t list_limit = 0;                                // items of a list, at most
    int longest_text = 16;  // so that a whole frame stays within its 255 bytes
};

// Plays the part of a script table with random contents. Optional fields
// are held up to a random point and absent after it: only a message whose
// absent optional fields all come last reads back as it was written.
class random_filler_t : public sas::data_serial_t {
public:
    random_filler_t(std::mt19937_64& random, const fill_rules_t& rules)
        : data_serial_t(true), random(random), rules(rules) {}

    bool has_field(const char*) override {
        optionals_held = optionals_held && coin();
        return optionals_held;
    }
    sas::data_serial_t& bcd1(const char* n, uint64_t& v) override { return bcd(n, v, 1); }
    sas::data_serial_t& bcd2(const char* n, uint64_t& v) override { return bcd(n, v, 2); }
    sas::data_serial_t& bcd3(const char* n, uint64_t& v) override { return bcd(n, v, 3); }
    sas::data_serial_t& bcd4(const char* n, uint64_t& v) override { return bcd(n, v, 4); }
    sas::data_serial_t& bcd5(const char* n, uint64_t& v) override { return bcd(n, v, 5); }
    sas::data_serial_t& bcd6(const char* n, uint64_t& v) override { return bcd(n, v, 6); }
    sas::data_serial_t& bcd7(const char* n, uint64_t& v) override { return bcd(n, v, 7); }
    sas::data_serial_t& bcd8(const char* n, uint64_t& v) override { return bcd(n, v, 8); }
    sas::data_serial_t& bcd9(const char* n, uint64_t& v) override { return bcd(n, v, 9); }
    sas::data_serial_t& bcd_n(const char* n, uint64_t& v, int max, int) override {
        if (chosen(n, v))
            return *this;
        uint64_t limit = 1;
        for (int digits = int(below(uint64_t(2 * max) + 1)); digits > 0; --digits)
            limit *= 10;
        v = below(limit);
        return *this;
    }
    sas::data_serial_t& bin8(const char* n, uint64_t& v) override { return bin(n, v, 1); }
    sas::data_serial_t& bin16(const char* n, uint64_t& v) override { return bin(n, v, 2); }
    sas::data_serial_t& bin24(const char* n, uint64_t& v) override { return bin(n, v, 3); }
    sas::data_serial_t& bin32(const char* n, uint64_t& v) override { return bin(n, v, 4); }
    sas::data_serial_t& ascii(const char*, std::string& v, int max, int min) override {
        size_t length = size_t(max);
        if (min >= 0) {
            const int longest = std::max(min, std::min(max, rules.longest_text));
            length = size_t(min) + below(uint64_t(longest - min) + 1);
        }
        v.clear();
        for (size_t i = 0; i < length; ++i)
            v.push_back(char(below(256)));
        return *this;
    }
    sas::data_serial_t& ascii_n(const char* n, std::string& v, int max, int min) override {
        return ascii(n, v, max, min);
    }
    void begin_vector(const char*, size_t& count) override { count = size_t(below(rules.list_limit + 1)); }

private:
    uint64_t below(uint64_t limit) { return std::uniform_int_distribution<uint64_t>(0, limit - 1)(random); }
    bool coin() { return below(2) == 1; }
    bool chosen(const char* n, uint64_t& v) {
        const auto found = rules.choices.find(n);
        if (found == rules.choices.end())
            return false;
        v = found->second[below(found->second.size())];
        return true;
    }
    sas::data_serial_t& bcd(const char* n, uint64_t& v, unsigned bytes) {
        if (!chosen(n, v))
            v = below(sas::bcd_limit(bytes));
        return *this;
    }
    sas::data_serial_t& bin(const char* n, uint64_t& v, unsigned bytes) {
        if (!chosen(n, v))
            v = below(uint64_t(1) << (8 * bytes));
        return *this;
    }

    std::mt19937_64& random;
    const fill_rules_t& rules;
    bool optionals_held = true;
};

// Lists "name=value" for every field a message holds, in visiting order,
// texts in hex and lists with their item marks.
class field_lister_t : public sas::data_serial_t {
public:
    field_lister_t() : data_serial_t(true) {}

    sas::data_serial_t& bcd1(const char* n, uint64_t& v) override { return number(n, v); }
    sas::data_serial_t& bcd2(const char* n, uint64_t& v) override { return number(n, v); }
    sas::data_serial_t& bcd3(const char* n, uint64_t& v) override { return number(n, v); }
    sas::data_serial_t& bcd4(const char* n, uint64_t& v) override { return number(n, v); }
    sas::data_serial_t& bcd5(const char* n, uint64_t& v) override { return number(n, v); }
    sas::data_serial_t& bcd6(const char* n, uint64_t& v) override { return number(n, v); }
    sas::data_serial_t& bcd7(const char* n, uint64_t& v) override { return number(n, v); }
    sas::data_serial_t& bcd8(const char* n, uint64_t& v) override { return number(n, v); }
    sas::data_serial_t& bcd9(const char* n, uint64_t& v) override { return number(n, v); }
    sas::data_serial_t& bcd_n(const char* n, uint64_t& v, int, int) override { return number(n, v); }
    sas::data_serial_t& bin8(const char* n, uint64_t& v) override { return number(n, v); }
    sas::data_serial_t& bin16(const char* n, uint64_t& v) override { return number(n, v); }
    sas::data_serial_t& bin24(const char* n, uint64_t& v) override { return number(n, v); }
    sas::data_serial_t& bin32(const char* n, uint64_t& v) override { return number(n, v); }
    sas::data_serial_t& ascii(const char* n, std::string& v, int, int) override {
        std::string text = std::string(n) + "='";
        for (const char c : v)
            text += "0123456789ABCDEF"[uint8_t(c) >> 4], text += "0123456789ABCDEF"[uint8_t(c) & 15];
        fields.push_back(text + "'");
        return *this;
    }
    sas::data_serial_t& ascii_n(const char* n, std::string& v, int max, int min) override {
        return ascii(n, v, max, min);
    }
    void begin_vector(const char* n, size_t& count) override {
        fields.push_back(std::string(n) + "[" + std::to_string(count) + "]");
    }
    void vector_item(unsigned index) override { fields.push_back("#" + std::to_string(index)); }

    std::vector<std::string> fields;

private:
    sas::data_serial_t& number(const char* n, uint64_t& v) {
        fields.push_back(std::string(n) + "=" + std::to_string(v));
        return *this;
    }
};

}  // namespace sas_test
