#pragma once
// Frame cases of the message families: a message made by the command
// table's factory and filled by the case packs to the quoted bytes; the
// bytes unpack into a fresh message of the class with the same fields, one
// by one, and that message packs to the same bytes again. Beside them, the
// helpers a family's own tests quote frames with: a body with its CRC, a
// message packed to hex, a frame unpacked into a fresh message of a class.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sas/codec/crc16.h"
#include "sas/codec/data_connector.h"
#include "sas/messages/command_table.h"
#include "tests/sas/codec/frame_bytes.h"
#include "tests/sas/messages/message_probe.h"
#include "tests/sas/messages/width_visitor.h"

namespace sas_test {

// Appends the CRC of the frame's bytes, low byte first.
inline void seal(std::vector<uint8_t>& frame) {
    const uint16_t crc = sas::crc16(frame.data(), frame.size());
    frame.push_back(uint8_t(crc));
    frame.push_back(uint8_t(crc >> 8));
}

// The quoted body followed by its CRC.
inline std::string with_crc(const std::string& body) {
    std::vector<uint8_t> frame = bytes(body);
    seal(frame);
    return hex(frame);
}

inline std::shared_ptr<sas::sas_data_t> make(uint8_t code, bool answer,
                                             sas::data_connector_t& connector = sas::default_connector) {
    const sas::command_info_t& entry = sas::get_command_table()[code];
    return answer ? entry.response_factory(connector) : entry.poll_factory(connector);
}

template <class T>
T& as(const std::shared_ptr<sas::sas_data_t>& message) {
    return dynamic_cast<T&>(*message);
}

// Every field a writing visitor is shown, as "name=value" (texts quoted in
// hex), lists as "name[", "#i" per item and "]".
class field_dump_t : public width_visitor_t {
public:
    sas::data_serial_t& bcd_n(const char* n, uint64_t& v, int, int) override { return number(n, v); }
    sas::data_serial_t& ascii(const char* n, std::string& v, int, int) override {
        fields.push_back(std::string(n) + "='" + hex(std::vector<uint8_t>(v.begin(), v.end())) + "'");
        return *this;
    }
    void begin_vector(const char* n, size_t&) override { fields.push_back(std::string(n) + "["); }
    void vector_item(unsigned index) override { fields.push_back("#" + std::to_string(index)); }
    void end_vector() override { fields.push_back("]"); }

    std::vector<std::string> fields;

private:
    sas::data_serial_t& bcd(const char* n, uint64_t& v, unsigned) override { return number(n, v); }
    sas::data_serial_t& bin(const char* n, uint64_t& v, unsigned) override { return number(n, v); }
    sas::data_serial_t& number(const char* n, uint64_t& v) {
        fields.push_back(std::string(n) + "=" + std::to_string(v));
        return *this;
    }
};

inline std::vector<std::string> dump(sas::sas_data_t& message) {
    field_dump_t visitor;
    message.serialize(visitor);
    return visitor.fields;
}

struct frame_case_t {
    const char* what;
    uint8_t code;
    bool answer;
    std::function<void(sas::sas_data_t&)> fill;
    std::string frame;
    // False for a meter wider than its encoding: the frame keeps its low
    // digits (a meter rolls over), so the read message holds those alone.
    bool fields_kept = true;
};

// Answers are paired with a poll of their code at address 1.
inline void check_frame_case(const frame_case_t& c) {
    const auto poll = make(c.code, false);
    poll->address = 0x01;
    const auto fresh = [&] {
        auto message = make(c.code, c.answer);
        if (auto* answer = dynamic_cast<sas::sas_data_response_t*>(message.get()))
            answer->query = dynamic_cast<sas::sas_data_pool_t*>(poll.get());
        return message;
    };
    const auto message = fresh();
    message->address = 0x01;
    c.fill(*message);
    std::vector<uint8_t> out;
    ASSERT_EQ(error_text([&] { message->pack(out); }), "") << c.what;
    EXPECT_EQ(hex(out), c.frame) << c.what;

    const auto read = fresh();
    sas::unpack_buffer_t in{bytes(c.frame), 0};
    ASSERT_EQ(error_text([&] { read->unpack(in); }), "") << c.what;
    EXPECT_EQ(read->address, 0x01) << c.what;
    if (c.fields_kept)
        EXPECT_EQ(dump(*read), dump(*message)) << c.what;
    std::vector<uint8_t> again;
    read->pack(again);
    EXPECT_EQ(hex(again), c.frame) << c.what;
}

inline void check_frame_cases(const std::vector<frame_case_t>& cases) {
    for (const frame_case_t& c : cases)
        check_frame_case(c);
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

}  // namespace sas_test
