// Feeds arbitrary bytes to the serial layer's line reader as what the
// terminal delivers, with and without parity marks (the first input byte
// chooses, and how many data bytes the read asks for). The data must never
// exceed the count, a plain read must give back exactly what came, and the
// status must be one a read can give.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "devices/serial/serial_port.h"

namespace {

struct Line {
    const uint8_t* bytes;
    size_t size;
    size_t at = 0;
};

int nextByte(void* context, uint8_t& byte) {
    auto* line = static_cast<Line*>(context);
    if (line->at == line->size)
        return 0;
    // 0xFE at the very end stands for a failing read.
    if (line->at + 1 == line->size && line->bytes[line->at] == 0xFE)
        return -1;
    byte = line->bytes[line->at++];
    return 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const bool marks = data[0] & 1;
    const size_t count = data[0] >> 1;
    Line line{data + 1, size - 1};
    std::vector<uint8_t> buffer(count + 1, 0xCD);
    size_t received = 12345;
    const devices::serial_status_t status =
        devices::serial_decode_input(marks, &nextByte, &line, buffer.data(), count, &received);
    if (received > count || buffer[count] != 0xCD)
        std::abort();
    if (status != devices::SERIAL_OK && status != devices::SERIAL_READ_ERROR && status != devices::SERIAL_PARITY_ERROR)
        std::abort();
    if (!marks) {
        if (status == devices::SERIAL_PARITY_ERROR || std::memcmp(buffer.data(), data + 1, received) != 0)
            std::abort();
    }
    return 0;
}
