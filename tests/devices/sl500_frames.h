#pragma once
// SL500 frames as the reader and the host write them, for the tests' peers.
#include <cstdint>
#include <optional>
#include <vector>

namespace devices::testing {

// A reply: AA BB L 00, node 00 00, the command, the status, the data with
// every AA stuffed, and the checksum.
inline std::vector<uint8_t> sl500Reply(uint16_t command, uint8_t status, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> frame = {0xAA, 0xBB, static_cast<uint8_t>(data.size() + 6), 0x00, 0x00, 0x00,
                                  static_cast<uint8_t>(command & 0xFF), static_cast<uint8_t>(command >> 8), status};
    uint8_t checksum = frame[6] ^ frame[7] ^ status;
    for (uint8_t byte : data) {
        frame.push_back(byte);
        checksum ^= byte;
        if (byte == 0xAA)
            frame.push_back(0x00);
    }
    frame.push_back(checksum);
    return frame;
}

struct Sl500Request {
    uint16_t command = 0;
    std::vector<uint8_t> data;
};

// One request from the front of `bytes` (consumed), when a whole and
// well-formed one is there.
inline std::optional<Sl500Request> takeSl500Request(std::vector<uint8_t>& bytes) {
    while (!bytes.empty() && bytes[0] != 0xAA)
        bytes.erase(bytes.begin());
    if (bytes.size() < 9)
        return std::nullopt;
    const size_t n = bytes[2] - 5;
    Sl500Request request;
    request.command = static_cast<uint16_t>(bytes[6] | bytes[7] << 8);
    uint8_t checksum = bytes[4] ^ bytes[5] ^ bytes[6] ^ bytes[7];
    size_t at = 8;
    while (request.data.size() < n) {
        if (at >= bytes.size())
            return std::nullopt;
        const uint8_t byte = bytes[at++];
        request.data.push_back(byte);
        checksum ^= byte;
        if (byte == 0xAA)
            ++at;  // the stuffed 00
    }
    if (at >= bytes.size())
        return std::nullopt;
    const bool good = bytes[at] == checksum;
    bytes.erase(bytes.begin(), bytes.begin() + static_cast<long>(at + 1));
    if (!good)
        return Sl500Request{0xFFFF, {}};
    return request;
}

}  // namespace devices::testing
