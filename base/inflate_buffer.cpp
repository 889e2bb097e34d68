#include "base/inflate_buffer.h"

#include <zlib.h>

#include <limits>
#include <stdexcept>
#include <string>

namespace base {

void inflateBuffer(const uint8_t* source, int32_t sourceLength, std::vector<uint8_t>& output) {
    if (sourceLength < 0)
        throw std::invalid_argument("inflate source length is negative");
    if (!source && sourceLength != 0)
        throw std::invalid_argument("inflate source is null");
    if (output.size() > std::numeric_limits<uInt>::max())
        throw std::invalid_argument("inflate output buffer too large");

    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        throw std::runtime_error("inflateInit failed while decompressing.");

    // zlib refuses a null output pointer even when there is no room to write,
    // yet an empty stream legitimately inflates into an empty buffer.
    uint8_t noRoom = 0;
    stream.next_in = const_cast<Bytef*>(source);
    stream.avail_in = uInt(sourceLength);
    stream.next_out = output.empty() ? &noRoom : output.data();
    stream.avail_out = uInt(output.size());

    // One call: the output already has the full expected size, so anything
    // short of the stream's end is an error (too little room or bad data).
    const int result = inflate(&stream, Z_NO_FLUSH);
    std::string message = stream.msg ? stream.msg : "";
    inflateEnd(&stream);

    if (result != Z_STREAM_END)
        throw std::runtime_error("Exception during zlib decompression: (" + std::to_string(result) + ") " + message);
}

}  // namespace base
