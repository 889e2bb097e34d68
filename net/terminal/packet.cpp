/*
 * Builds, seals and opens packets in a single string, without a second buffer for the cipher. A
 * sender calls makePacketBytes and then sealPacketBytes, once per packet, since sealing again
 * would work on enciphered bytes; a receiver calls openPacket and then packetPayload. Both sides
 * take the cipher's region and start values from the size field, which stays plain, so it must be
 * final before sealing.
 */
#include "net/terminal/packet.h"

#include <atomic>
#include <chrono>
#include <span>

#include "net/terminal/link_cipher.h"
#include "net/terminal/packet_crc.h"

namespace vek::int_network {
namespace {

void putWord(std::string& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>(value >> (8 * i));
}

uint32_t wordAt(std::string_view bytes, size_t at) {
    uint32_t value = 0;
    // Through uint8_t first, because a negative char would spread its sign over the higher bytes.
    for (int i = 0; i < 4; ++i)
        value |= uint32_t(static_cast<uint8_t>(bytes[at + i])) << (8 * i);
    return value;
}

// Byte 2 or 3 of the size field as a signed byte widened to a word.
uint32_t chainStart(const std::string& packet, size_t at) {
    // A byte of 0x80 gives 0xFFFFFF80; a size below 65536 has zero in both bytes and so starts the
    // chain from 0, 0.
    return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(packet[at])));
}

std::span<uint8_t> cipherRegion(std::string& packet, size_t size) {
    // For a size of 21, 17 / 8 gives 2 blocks: bytes 4 to 19 are enciphered and byte 20 stays
    // plain. A size below 4 would wrap around.
    const size_t blocks = (size - 4) / 8;
    return {reinterpret_cast<uint8_t*>(packet.data()) + 4, blocks * 8};
}

uint32_t crcOf(const std::string& packet, size_t length) {
    return packetCrc32({reinterpret_cast<const uint8_t*>(packet.data()), length});
}

std::atomic<uint32_t>& queryIdCounter() {
    static std::atomic<uint32_t> counter{static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count())};
    return counter;
}

}  // namespace

std::string makePacketBytes(std::string_view payload, uint8_t kind) {
    std::string packet;
    packet.reserve(payload.size() + kMinPacketSize);
    packet.append(kPacketHeaderSize, '\0');
    packet.append(payload);
    packet.append(kPacketTrailerSize, '\0');
    putWord(packet, 0, static_cast<uint32_t>(packet.size()));
    packet[4] = static_cast<char>(kind);
    return packet;
}

uint32_t nextQueryId() {
    for (;;) {
        // fetch_add gives each thread its own value; when the counter wraps to 0 the loop takes
        // the next one, as 0 means "no id yet" to sealPacketBytes.
        const uint32_t id = queryIdCounter().fetch_add(1);
        if (id != 0)
            return id;
    }
}

void sealPacketBytes(std::string& packet, uint8_t kind, uint32_t& id) {
    if (id == 0)
        id = nextQueryId();
    packet[4] = static_cast<char>(kind);
    putWord(packet, 5, id);
    const size_t size = packet.size();
    // Kind and id are in place by now, and the sum must be taken before the cipher, since it
    // covers the plain bytes.
    putWord(packet, size - 4, crcOf(packet, size - 4));
    encipherChained(cipherRegion(packet, size), linkKey(), chainStart(packet, 2), chainStart(packet, 3));
}

int openPacket(std::string& chunk, uint8_t& kind, uint32_t& id) {
    if (chunk.size() < kMinPacketSize)
        return kPacketTooShort;
    const uint32_t size = packetSizeField(chunk);
    if (size > chunk.size())
        return kPacketIncomplete;
    if (size < kMinPacketSize)
        return kPacketTooShort;
    // The size checks above keep this region inside the chunk. From here on the chunk stays
    // deciphered, even when the checksum then fails.
    decipherChained(cipherRegion(chunk, size), linkKey(), chainStart(chunk, 2), chainStart(chunk, 3));
    // Over the whole chunk: anything besides exactly one packet fails here.
    const size_t length = chunk.size();
    if (crcOf(chunk, length - 4) != wordAt(chunk, length - 4))
        return kPacketBadCrc;
    kind = static_cast<uint8_t>(chunk[4]);
    id = wordAt(chunk, 5);
    return kPacketOpened;
}

std::string_view packetPayload(std::string_view packet) {
    // Needs at least kMinPacketSize bytes, or the length would wrap around; a packet of exactly 13
    // gives an empty payload.
    return packet.substr(kPacketHeaderSize, packet.size() - kMinPacketSize);
}

uint32_t packetSizeField(std::string_view bytes) { return wordAt(bytes, 0); }

}  // namespace vek::int_network
