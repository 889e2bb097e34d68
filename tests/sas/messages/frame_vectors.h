#pragma once
// Frames as they travel, for the tests of every message family: each vector
// fills a message made by the command table's factory (an answer answers a
// poll of address 1), packs it and compares the bytes; then the same bytes
// are unpacked into a fresh message of the class and packed again.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sas/codec/crc16.h"
#include "sas/codec/data_connector.h"
#include "sas/messages/command_table.h"
#include "sas/messages/message_kinds.h"
#include "tests/sas/codec/frame_bytes.h"

namespace sas_test {

// The quoted body followed by its CRC, low byte first.
inline std::string with_crc(const char* body) {
    std::vector<uint8_t> frame = bytes(body);
    const uint16_t crc = sas::crc16(frame.data(), frame.size());
    frame.push_back(uint8_t(crc));
    frame.push_back(uint8_t(crc >> 8));
    return hex(frame);
}

inline std::shared_ptr<sas::sas_data_t> make(uint8_t code, bool answer) {
    const sas::command_info_t& entry = sas::get_command_table()[code];
    return answer ? entry.response_factory(sas::default_connector) : entry.poll_factory(sas::default_connector);
}

struct frame_vector_t {
    const char* what;
    uint8_t code;
    bool answer;
    std::function<void(sas::sas_data_t&)> fill;
    std::string frame;
};

// A poll of address 1 to answer.
inline sas::sas_data_pool_t* poll_of_address_1() {
    static auto poll = [] {
        auto p = sas::create<sas::sas_data_pool_R_code_t<0x1A>>(sas::default_connector);
        p->address = 0x01;
        return p;
    }();
    return poll.get();
}

inline void check_frame_vectors(const std::vector<frame_vector_t>& vectors) {
    for (const frame_vector_t& v : vectors) {
        const auto message = make(v.code, v.answer);
        message->address = 0x01;
        if (auto* answer = dynamic_cast<sas::sas_data_response_t*>(message.get()))
            answer->query = poll_of_address_1();
        v.fill(*message);
        std::vector<uint8_t> out;
        message->pack(out);
        EXPECT_EQ(hex(out), v.frame) << v.what;

        const auto read = make(v.code, v.answer);
        sas::unpack_buffer_t in{bytes(v.frame), 0};
        EXPECT_EQ(error_text([&] { read->unpack(in); }), "") << v.what;
        if (auto* answer = dynamic_cast<sas::sas_data_response_t*>(read.get()))
            answer->query = poll_of_address_1();
        std::vector<uint8_t> again;
        read->pack(again);
        EXPECT_EQ(hex(again), v.frame) << v.what;
    }
}

}  // namespace sas_test
