#pragma once
// Frames of one message class as a family's tests quote them: a body in hex
// with its CRC added, a message packed to hex, a frame unpacked into a
// fresh message of the class, and the handlers of a code's answer run on a
// recording connector.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sas/codec/crc16.h"
#include "sas/codec/data_connector.h"
#include "sas/codec/errors.h"
#include "sas/messages/command_table.h"
#include "tests/sas/codec/frame_bytes.h"

namespace sas_test {

// The quoted body followed by its CRC, low byte first.
inline std::string with_crc(const std::string& body) {
    std::vector<uint8_t> frame = bytes(body);
    const uint16_t crc = sas::crc16(frame.data(), frame.size());
    frame.push_back(uint8_t(crc));
    frame.push_back(uint8_t(crc >> 8));
    return hex(frame);
}

// The message's frame in hex, or the text of the error that packing met.
inline std::string packed(sas::sas_data_t& message) {
    std::vector<uint8_t> out;
    const std::string error = error_text([&] { message.pack(out); });
    return error.empty() ? hex(out) : error;
}

// A fresh message of class T read from the frame; *error gets the text of
// the error that reading met ("" when none).
template <class T>
std::shared_ptr<T> unpacked(const std::string& frame, std::string* error = nullptr) {
    auto message = sas::create<T>(sas::default_connector);
    sas::unpack_buffer_t in{bytes(frame), 0};
    const std::string text = error_text([&] { message->unpack(in); });
    if (error)
        *error = text;
    else
        EXPECT_EQ(text, "") << frame;
    return message;
}

template <class T>
std::string unpack_error(const std::string& frame) {
    std::string error;
    unpacked<T>(frame, &error);
    return error;
}

// One handler of the answer of a code, answering a fresh poll of the code,
// and the calls it makes on a recording connector C.
struct handler_case_t {
    uint8_t code;
    bool read;  // read_connector, else write_connector
    std::vector<std::string> calls;
};

// Runs each handler on C, then checks that without a connector it fails with
// "data = null" and that the plain connector does not serve it.
template <class C>
void expect_handlers(const std::vector<handler_case_t>& cases) {
    for (const handler_case_t& c : cases) {
        const sas::command_info_t& entry = sas::get_command_table()[c.code];
        const auto poll = entry.poll_factory(sas::default_connector);
        C connector;
        const auto message = entry.response_factory(connector);
        auto& answer = dynamic_cast<sas::sas_data_response_t&>(*message);
        answer.query = dynamic_cast<sas::sas_data_pool_t*>(poll.get());
        const auto run = [&] { c.read ? answer.read_connector() : answer.write_connector(); };
        EXPECT_EQ(error_text(run), "") << int(c.code) << " read " << c.read;
        EXPECT_EQ(connector.calls, c.calls) << int(c.code) << " read " << c.read;

        answer.connector = nullptr;
        EXPECT_EQ(error_text(run), "data = null") << int(c.code) << " read " << c.read;
        answer.connector = &sas::default_connector;
        EXPECT_THROW(run(), sas::error_not_implemented) << int(c.code) << " read " << c.read;
    }
}

// The polls of these codes keep the handlers that no connector serves.
inline void expect_polls_without_handlers(const std::vector<uint8_t>& codes) {
    for (const uint8_t code : codes) {
        const auto poll = sas::get_command_table()[code].poll_factory(sas::default_connector);
        EXPECT_THROW(poll->read_connector(), sas::error_not_implemented) << int(code);
        EXPECT_THROW(poll->write_connector(), sas::error_not_implemented) << int(code);
    }
}

}  // namespace sas_test
