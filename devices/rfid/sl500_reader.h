#pragma once
// The SL500 contactless card reader's frame protocol (MIFARE Classic 1k/4k
// and Ultralight cards): one request frame and one reply per command, over
// a byte channel that the caller fills in. Every outcome is a result code
// with a fixed text; nothing here throws. rf_error is the reader failure that
// the RFID worker throws, "RFID:" followed by the result text.
//
// Request: AA BB, length n+5 (little-endian), node id 00 00, command (low
// byte first), the data with a 00 stuffed after every AA, and the XOR of
// node id, command and data. Reply: AA BB, L, 00, node id, command, status,
// L-6 data bytes (stuffed alike), and the XOR of everything from the node id
// on but the stuffing.
#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace devices {

enum sl500_result_t : uint8_t {
    SL500_OK = 0,
    SL500_UNKNOWN_ERROR = 1,
    SL500_READ_ERROR = 2,
    SL500_WRITE_ERROR = 3,
    SL500_BAD_FORMAT = 4,
    SL500_UNCOMPLETED = 5,
    SL500_CHECKSUM_ERROR = 6,
    SL500_STATUS_ERROR = 7,
};

// The text of a result code, or null outside 0 to 7.
const char* sl500_error_name(uint32_t code);

class rf_error : public std::runtime_error {
public:
    explicit rf_error(uint32_t result);
    uint32_t code;
};

// The byte channel. write: true only when every byte went out. read: true
// while the channel is usable, even when fewer bytes (or none) came before
// the time-out; -1 means the channel's default time-out.
struct Sl500Port {
    void* context = nullptr;
    bool (*write)(void* context, const uint8_t* bytes, size_t count, size_t* written) = nullptr;
    bool (*read)(void* context, uint8_t* buffer, size_t count, size_t* received, int32_t timeoutMs) = nullptr;
};

inline constexpr uint8_t kSl500KeyA = 0x60;
inline constexpr uint8_t kSl500KeyB = 0x61;
// Each reply byte must come within this.
inline constexpr int32_t kSl500ByteWaitMs = 200;

enum Sl500Light : uint8_t { kLightOff = 0, kLightRed = 1, kLightGreen = 2, kLightYellow = 3 };

struct Sl500Reader {
    Sl500Port* port = nullptr;
    uint8_t node[2] = {0, 0};

    // Null when memory runs out; the port record is not owned.
    static Sl500Reader* create(Sl500Port* port);
    static void destroy(Sl500Reader* reader);

    // Drains waiting input, then sends one request frame.
    uint8_t command(uint16_t code, const uint8_t* data, size_t length);

    // `length`: in the capacity of `buffer`, out the reply's data length.
    uint8_t getModel(size_t& length, uint8_t* buffer);
    uint8_t beep(uint8_t value);
    uint8_t setLight(uint8_t colour);
    uint8_t setParam0108(uint8_t value);
    uint8_t setParam010C(uint8_t value);
    // The card type: first reply byte times 256 plus the second.
    uint8_t request(uint16_t& cardType);
    uint8_t anticollision(uint8_t (&serial)[4]);
    uint8_t selectUltralight(uint8_t (&serial)[7]);
    uint8_t select(size_t length, const uint8_t* serial);
    uint8_t halt();
    uint8_t authenticate(uint8_t mode, uint8_t block, const uint8_t (&key)[6]);
    uint8_t readBlock(uint8_t block, uint8_t (&data)[16]);
    uint8_t writeBlock(uint8_t block, const uint8_t (&data)[16]);
    uint8_t writeUltralightPage(uint8_t page, const uint8_t (&data)[4]);

    // Reads one reply: up to `capacity` data bytes kept in `keep`, the reply's
    // data length in `length`.
    uint8_t receive(uint8_t* keep, size_t capacity, size_t& length);

private:
    uint8_t exchange(uint16_t code, const uint8_t* data, size_t length, uint8_t* keep = nullptr,
                     size_t capacity = 0, size_t* replyLength = nullptr);
    uint8_t readByte(uint8_t& byte);
    // A reply whose data is exactly N bytes, copied to `out`; 1 for another length.
    template <size_t N>
    uint8_t exactReply(uint16_t code, const uint8_t* data, size_t length, uint8_t (&out)[N]);
};

}  // namespace devices
