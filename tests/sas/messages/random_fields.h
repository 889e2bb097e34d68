#pragma once
// Random messages for the round trips of every class of the command table:
// a visitor that gives every field a random value inside its encoding's
// limits and the limits its class sets, and the messages to fill with it.
#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "sas/codec/data_connector.h"
#include "sas/codec/data_serial.h"
#include "sas/messages/command_table.h"
#include "sas/messages/real_time_events.h"
#include "tests/sas/messages/width_visitor.h"

namespace sas_test {

// What the random values of one class must respect beyond the encodings.
struct fill_rules_t {
    std::map<std::string, std::vector<uint64_t>> choices;  // a field takes one of these
    size_t list_limit = 10;                               // items of a list, at most
    // A length byte counts at most 255 bytes, and the longest text shares
    // them with two other fields.
    int longest_text = 253;
};

// The rules of the classes of one code: meter codes that the meter
// dictionary holds, of both widths, BCD widths a size byte may announce,
// and the limits of the classes whose lists or texts would not fit a frame
// otherwise or whose fields select a layout.
inline fill_rules_t rules_of(uint8_t code) {
    fill_rules_t rules;
    rules.choices["meter_code"] = {0x00, 0x05, 0x0C, 0x0D, 0x0E};
    rules.choices["meter_size"] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    rules.choices["coin_in_meter_size"] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    // Reserved bytes share the empty name, which a Lua table holds once.
    rules.choices[""] = {0};
    switch (code) {
    case 0x71:
        rules.choices["parsing_code"] = {0};  // the one layout that is known
        break;
    case 0x6E:
        rules.choices["action"] = {0, 1, 2, 3};
        rules.choices["status"] = {0x00, 0x01, 0x40, 0x41, 0x42};
        break;
    case 0x75:
    case 0x76:
        rules.list_limit = 11;
        rules.longest_text = 16;
        break;
    case 0x7C:
        rules.list_limit = 5;
        rules.longest_text = 16;
        break;
    case 0x56:
        rules.list_limit = 127;
        break;
    default:
        break;
    }
    return rules;
}

// Plays the part of a script table with random contents. Optional fields
// are held up to a random point and absent after it: only a message whose
// absent optional fields all come last reads back as it was written.
class random_filler_t : public width_visitor_t {
public:
    random_filler_t(std::mt19937_64& random, const fill_rules_t& rules) : random(random), rules(rules) {}

    bool has_field(const char*) override {
        optionals_held = optionals_held && coin();
        return optionals_held;
    }
    // Any number of digits the width holds, up to what a uint64_t carries.
    sas::data_serial_t& bcd_n(const char* n, uint64_t& v, int max, int) override {
        if (chosen(n, v))
            return *this;
        uint64_t limit = 1;
        for (int digits = int(below(uint64_t(std::min(2 * max, 19)) + 1)); digits > 0; --digits)
            limit *= 10;
        v = below(limit);
        return *this;
    }
    sas::data_serial_t& ascii(const char*, std::string& v, int max, int min) override {
        const int longest = std::max(0, std::min(max, rules.longest_text));
        size_t length = size_t(longest);
        if (min >= 0)
            length = size_t(min) + below(uint64_t(std::max(min, longest) - min) + 1);
        v.clear();
        for (size_t i = 0; i < length; ++i)
            v.push_back(char(below(256)));
        return *this;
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
    sas::data_serial_t& bcd(const char* n, uint64_t& v, unsigned bytes) override {
        if (!chosen(n, v))
            v = below(sas::bcd_limit(bytes));
        return *this;
    }
    sas::data_serial_t& bin(const char* n, uint64_t& v, unsigned bytes) override {
        if (!chosen(n, v))
            v = below(uint64_t(1) << (8 * bytes));
        return *this;
    }

    std::mt19937_64& random;
    const fill_rules_t& rules;
    bool optionals_held = true;
};

// The exception codes whose event records an FF answer carries, one per
// round in turn.
inline uint8_t event_of_round(int round) {
    static const uint8_t events[] = {0x4F, 0x7C, 0x7E, 0x7F, 0x88, 0x8A, 0x8B, 0x8C};
    return events[unsigned(round) % 8];
}

// A fresh message of the code's side, answering `poll` when it is an answer;
// an event answer gets the round's record, whose fields are its own.
inline std::shared_ptr<sas::sas_data_t> round_message(uint8_t code, bool answer, sas::sas_data_t& poll,
                                                      int round) {
    const sas::command_info_t& entry = sas::get_command_table()[code];
    auto message = answer ? entry.response_factory(sas::default_connector) : entry.poll_factory(sas::default_connector);
    message->address = poll.address;
    if (auto* response = dynamic_cast<sas::sas_data_response_t*>(message.get()))
        response->query = dynamic_cast<sas::sas_data_pool_t*>(&poll);
    if (auto* events = dynamic_cast<sas::event_response_FF_t*>(message.get()))
        events->event_data = sas::make_event_data(event_of_round(round));
    return message;
}

// The message filled at random within the rules of its code.
inline void fill_at_random(sas::sas_data_t& message, std::mt19937_64& random) {
    const fill_rules_t rules = rules_of(message.command);
    random_filler_t filler(random, rules);
    message.serialize(filler);
}

}  // namespace sas_test
