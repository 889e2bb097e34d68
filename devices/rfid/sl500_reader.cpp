/*
 * Turns each card command into one request frame and one parsed reply over the caller's byte
 * channel. The card commands go through exchange, which sends with command and parses with
 * receive; those that need a fixed reply size use exactReply, which wraps exchange. A failed step
 * ends the command with its result code and no retry. One command must finish before the next
 * starts on the same channel, because command discards waiting input, and that would include a
 * reply still being read.
 */
#include "devices/rfid/sl500_reader.h"

#include <algorithm>
#include <new>
#include <string>

namespace devices {
namespace {

constexpr uint8_t kFrameStart = 0xAA;
constexpr uint8_t kFrameSecond = 0xBB;
// Node id, command, status and checksum.
constexpr uint8_t kLeastReplyLength = 6;
// What a reply keeps of its data unless the caller gives more room.
constexpr size_t kKeptData = 100;

}  // namespace

const char* sl500_error_name(uint32_t code) {
    static const char* const kNames[] = {"no error",
                                         "unknown error",
                                         "read error",
                                         "write error",
                                         "read bad format error",
                                         "read uncompleted error",
                                         "read version error",
                                         "read status error"};
    // The bound is the number of names above, so the two must change together; rf_error relies on
    // the null to pick its fallback text.
    return code < 8 ? kNames[code] : nullptr;
}

rf_error::rf_error(uint32_t result)
    : std::runtime_error(std::string("RFID:") + (sl500_error_name(result) ? sl500_error_name(result) : "unknown error")),
      code(result) {}

Sl500Reader* Sl500Reader::create(Sl500Port* port) {
    auto* reader = new (std::nothrow) Sl500Reader;
    if (reader)
        reader->port = port;
    return reader;
}

void Sl500Reader::destroy(Sl500Reader* reader) { delete reader; }

uint8_t Sl500Reader::command(uint16_t code, const uint8_t* data, size_t length) {
    if (length > 255)
        return SL500_UNKNOWN_ERROR;
    // A late reply to an earlier request must not be taken for this one's.
    for (;;) {
        // A zero time-out takes only what has already arrived. A failed read merely ends the
        // draining; the write that follows decides whether the request fails.
        uint8_t junk = 0;
        size_t got = 0;
        if (!port->read(port->context, &junk, 1, &got, 0) || got == 0)
            break;
    }
    // beep(10) sends AA BB 06 00 00 00 06 01 0A and then the checksum 06 ^ 01 ^ 0A = 0D; the
    // length 06 is one data byte plus 5.
    const uint8_t header[8] = {kFrameStart, kFrameSecond, static_cast<uint8_t>(length + 5), 0, node[0], node[1],
                               static_cast<uint8_t>(code & 0xFF), static_cast<uint8_t>(code >> 8)};
    size_t written = 0;
    if (!port->write(port->context, header, sizeof header, &written) || written != sizeof header)
        return SL500_WRITE_ERROR;
    uint8_t checksum = node[0] ^ node[1] ^ header[6] ^ header[7];
    static constexpr uint8_t kStuffing = 0x00;
    for (size_t i = 0; i < length; ++i) {
        checksum ^= data[i];
        if (!port->write(port->context, &data[i], 1, &written))
            return SL500_WRITE_ERROR;
        // The stuffing byte counts neither in the checksum nor in the length.
        if (data[i] == kFrameStart && !port->write(port->context, &kStuffing, 1, &written))
            return SL500_WRITE_ERROR;
    }
    if (!port->write(port->context, &checksum, 1, &written))
        return SL500_WRITE_ERROR;
    return SL500_OK;
}

uint8_t Sl500Reader::readByte(uint8_t& byte) {
    size_t got = 0;
    if (!port->read(port->context, &byte, 1, &got, kSl500ByteWaitMs))
        return SL500_READ_ERROR;
    // A usable channel that brought nothing in time gives 5, a failed one 2. The wait starts anew
    // for each byte, so a slow reply may take far longer than 200 ms in total.
    return got == 1 ? SL500_OK : SL500_UNCOMPLETED;
}

uint8_t Sl500Reader::receive(uint8_t* keep, size_t capacity, size_t& length) {
    uint8_t byte = 0;
// Any failed read leaves receive at once, so `length` is set only by a reply that passed every
// check, while `keep` may already be partly filled.
#define VEK_SL500_READ(into)                          \
    if (const uint8_t rc = readByte(into); rc != SL500_OK) \
        return rc;
    VEK_SL500_READ(byte)
    if (byte != kFrameStart)
        return SL500_BAD_FORMAT;
    VEK_SL500_READ(byte)
    if (byte != kFrameSecond)
        return SL500_BAD_FORMAT;
    uint8_t replyLength = 0;
    VEK_SL500_READ(replyLength)
    VEK_SL500_READ(byte)
    // A reply too short to hold its own node id, command, status and
    // checksum cannot be read at all.
    if (byte != 0 || replyLength < kLeastReplyLength)
        return SL500_BAD_FORMAT;
    uint8_t checksum = 0;
    uint8_t status = 0;
    // Node id, command and status are five bytes, and the last one read stays in `status`. Node id
    // and command enter the checksum but are not compared with the request.
    for (int i = 0; i < 5; ++i) {
        VEK_SL500_READ(byte)
        checksum ^= byte;
        status = byte;
    }
    const size_t count = replyLength - kLeastReplyLength;
    for (size_t i = 0; i < count; ++i) {
        VEK_SL500_READ(byte)
        checksum ^= byte;
        // Bytes beyond the capacity are still read and summed; stopping early would leave the rest
        // of the frame on the channel and the checksum unchecked.
        if (keep && i < capacity)
            keep[i] = byte;
        if (byte == kFrameStart) {
            uint8_t stuffing = 0;
            VEK_SL500_READ(stuffing)
            if (stuffing != 0)
                return SL500_BAD_FORMAT;
        }
    }
    VEK_SL500_READ(byte)
#undef VEK_SL500_READ
    if (byte != checksum)
        return SL500_CHECKSUM_ERROR;
    // Looked at after the checksum, so a damaged status byte is reported as 6, not 7.
    if (status != 0)
        return SL500_STATUS_ERROR;
    length = count;
    return SL500_OK;
}

uint8_t Sl500Reader::exchange(uint16_t code, const uint8_t* data, size_t length, uint8_t* keep, size_t capacity,
                              size_t* replyLength) {
    if (const uint8_t rc = command(code, data, length); rc != SL500_OK)
        return rc;
    uint8_t scratch[kKeptData];
    size_t got = 0;
    const uint8_t rc = keep ? receive(keep, capacity, got) : receive(scratch, sizeof scratch, got);
    // 0 when receive failed; when the request could not be sent, *replyLength is not touched.
    if (replyLength)
        *replyLength = got;
    return rc;
}

template <size_t N>
uint8_t Sl500Reader::exactReply(uint16_t code, const uint8_t* data, size_t length, uint8_t (&out)[N]) {
    uint8_t reply[kKeptData];
    size_t got = 0;
    const uint8_t rc = exchange(code, data, length, reply, sizeof reply, &got);
    if (rc != SL500_OK)
        return rc;
    if (got != N)
        return SL500_UNKNOWN_ERROR;
    // Reached only with exactly N bytes, so `out` keeps its old content on every failure. N must
    // not exceed kKeptData, the room in `reply`.
    std::copy(reply, reply + N, out);
    return SL500_OK;
}

uint8_t Sl500Reader::getModel(size_t& length, uint8_t* buffer) {
    size_t got = 0;
    const uint8_t rc = exchange(0x0104, nullptr, 0, buffer, length, &got);
    // This can exceed the capacity passed in: with room for 16 and a reply of 20, 16 bytes are
    // stored and 20 is reported.
    if (rc == SL500_OK)
        length = got;
    return rc;
}

uint8_t Sl500Reader::beep(uint8_t value) { return exchange(0x0106, &value, 1); }
uint8_t Sl500Reader::setLight(uint8_t colour) { return exchange(0x0107, &colour, 1); }
uint8_t Sl500Reader::setParam0108(uint8_t value) { return exchange(0x0108, &value, 1); }
uint8_t Sl500Reader::setParam010C(uint8_t value) { return exchange(0x010C, &value, 1); }

uint8_t Sl500Reader::request(uint16_t& cardType) {
    static constexpr uint8_t kRequestAll = 0x52;
    uint8_t type[2];
    const uint8_t rc = exactReply(0x0201, &kRequestAll, 1, type);
    // Reply bytes 04 00 give 0x0400.
    if (rc == SL500_OK)
        cardType = static_cast<uint16_t>(type[0] << 8 | type[1]);
    return rc;
}

// Every failure of these two is 1.
uint8_t Sl500Reader::anticollision(uint8_t (&serial)[4]) {
    return exactReply(0x0202, nullptr, 0, serial) == SL500_OK ? SL500_OK : SL500_UNKNOWN_ERROR;
}

uint8_t Sl500Reader::selectUltralight(uint8_t (&serial)[7]) {
    return exactReply(0x0212, nullptr, 0, serial) == SL500_OK ? SL500_OK : SL500_UNKNOWN_ERROR;
}

uint8_t Sl500Reader::select(size_t length, const uint8_t* serial) { return exchange(0x0203, serial, length); }
uint8_t Sl500Reader::halt() { return exchange(0x0204, nullptr, 0); }

uint8_t Sl500Reader::authenticate(uint8_t mode, uint8_t block, const uint8_t (&key)[6]) {
    const uint8_t data[8] = {mode, block, key[0], key[1], key[2], key[3], key[4], key[5]};
    return exchange(0x0207, data, sizeof data);
}

uint8_t Sl500Reader::readBlock(uint8_t block, uint8_t (&data)[16]) { return exactReply(0x0208, &block, 1, data); }

uint8_t Sl500Reader::writeBlock(uint8_t block, const uint8_t (&data)[16]) {
    uint8_t frame[17] = {block};
    for (size_t i = 0; i < 16; ++i)
        frame[i + 1] = data[i];
    return exchange(0x0209, frame, sizeof frame);
}

uint8_t Sl500Reader::writeUltralightPage(uint8_t page, const uint8_t (&data)[4]) {
    const uint8_t frame[5] = {page, data[0], data[1], data[2], data[3]};
    return exchange(0x0213, frame, sizeof frame);
}

}  // namespace devices
