#pragma once
// Inflates a zlib stream (zlib header and check) into a buffer whose size the
// caller has already set to the expected uncompressed length.
#include <cstdint>
#include <vector>

namespace base {

// Fills `output` from `source` or throws std::runtime_error:
//   "inflateInit failed while decompressing." when the stream cannot start;
//   "Exception during zlib decompression: (<code>) <zlib message>" when the
//   stream does not end within `output.size()` bytes or is damaged.
// When the stream ends early the bytes after the inflated data keep their
// values. A negative `sourceLength`, a null `source` with a non-zero length,
// or an output buffer beyond zlib's 32-bit counters is refused with
// std::invalid_argument before anything is read.
void inflateBuffer(const uint8_t* source, int32_t sourceLength, std::vector<uint8_t>& output);

}  // namespace base
