// Inflates arbitrary bytes into a buffer whose size the first two input bytes
// choose (at most 64 KiB), so that short, exact and oversized buffers all
// occur; zlib's errors must come out as the documented exceptions.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "base/inflate_buffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    const size_t outputSize = size_t(data[0]) | (size_t(data[1]) << 8);
    std::vector<uint8_t> output(outputSize, 0x5A);
    try {
        base::inflateBuffer(data + 2, int32_t(size - 2), output);
    } catch (const std::runtime_error&) {
    }
    if (output.size() != outputSize)
        __builtin_trap();
    return 0;
}
