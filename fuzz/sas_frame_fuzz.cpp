// Decodes arbitrary bytes as a SAS frame, as a poll when the first input
// byte is even and as an answer when it is odd, with the class that the
// command table gives the frame's code byte. Bad frames must fail with the
// codec's exceptions; a frame that decodes must pack again into a frame that
// decodes to the same bytes.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

#include "sas/codec/crc16.h"
#include "sas/codec/data_connector.h"
#include "sas/messages/command_table.h"

namespace {

std::shared_ptr<sas::sas_data_t> make(const sas::command_info_t& entry, bool answer, sas::sas_data_pool_t* poll) {
    auto message = answer ? entry.response_factory(sas::default_connector) : entry.poll_factory(sas::default_connector);
    if (auto* response = dynamic_cast<sas::sas_data_response_t*>(message.get()))
        response->query = poll;
    return message;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    const bool answer = (data[0] & 1) != 0;
    std::vector<uint8_t> frame(data + 1, data + size);
    // A one-byte answer carries no code: the first input byte gives it too.
    const uint8_t code = frame.size() >= 2 ? frame[1] : uint8_t(data[0] & 0xFE);
    const sas::command_info_t& entry = sas::get_command_table()[code];
    if (!entry.has_classes())
        return 0;
    const auto poll = entry.poll_factory(sas::default_connector);
    const auto message = make(entry, answer, dynamic_cast<sas::sas_data_pool_t*>(poll.get()));
    sas::unpack_buffer_t in{frame, 0};
    try {
        message->unpack(in);
    } catch (const std::exception&) {
        return 0;
    }
    std::vector<uint8_t> packed;
    message->pack(packed);
    if (message->has_crc && sas::crc16(packed.data(), packed.size()) != 0)
        __builtin_trap();
    const auto again = make(entry, answer, dynamic_cast<sas::sas_data_pool_t*>(poll.get()));
    sas::unpack_buffer_t repacked{packed, 0};
    again->unpack(repacked);
    std::vector<uint8_t> twice;
    again->pack(twice);
    if (twice != packed)
        __builtin_trap();
    return 0;
}
