/*
 * Passes a stream through three stages: collecting a possible header, dropping the tag, copying
 * audio. One read can cross all of them, as the loop goes on with whatever bytes a stage leaves.
 * Stages only move forward, so a tag later in the stream is passed on as audio.
 */
#include "engine/stream/id3_tag_skipper.h"

#include <algorithm>

namespace engine {
namespace {

constexpr uint8_t kFooterFlag = 0x10;
constexpr uint64_t kFooterSize = 10;

}  // namespace

// Judges just the bytes received so far: "ID" may still become a header, while "IX" fails at once
// and is released without waiting for ten bytes.
bool Id3TagSkipper::couldBeHeader(size_t count) const {
    static constexpr uint8_t kMagic[] = {'I', 'D', '3'};
    for (size_t i = 0; i < count; ++i) {
        const uint8_t byte = _header[i];
        if (i < 3 && byte != kMagic[i])
            return false;
        if ((i == 3 || i == 4) && byte == 0xFF)
            return false;
        if (i >= 6 && byte >= 0x80)
            return false;
    }
    return true;
}

void Id3TagSkipper::take(const uint8_t* data, size_t size, std::vector<uint8_t>& audio) {
    while (size > 0) {
        switch (_stage) {
            case Stage::Audio:
                audio.insert(audio.end(), data, data + size);
                return;
            case Stage::Tag: {
                // The minimum is taken in 64 bits; it never exceeds size, so narrowing it loses
                // nothing.
                const size_t dropped = static_cast<size_t>(std::min<uint64_t>(_tagLeft, size));
                data += dropped;
                size -= dropped;
                _tagLeft -= dropped;
                if (_tagLeft == 0)
                    _stage = Stage::Audio;
                break;
            }
            case Stage::Header: {
                const size_t copied = std::min(kHeaderSize - _held, size);
                std::copy_n(data, copied, _header + _held);
                _held += copied;
                data += copied;
                size -= copied;
                if (!couldBeHeader(_held)) {
                    // No tag: what was held back is the stream's first bytes.
                    audio.insert(audio.end(), _header, _header + _held);
                    // The rest of this read follows the held bytes on the loop's next turn, which
                    // keeps the order.
                    _stage = Stage::Audio;
                } else if (_held == kHeaderSize) {
                    // Seven bits from each byte: 0, 0, 2, 1 gives 2 * 128 + 1 = 257, or 267 with a
                    // footer.
                    uint64_t length = 0;
                    for (size_t i = 6; i < kHeaderSize; ++i)
                        length = (length << 7) | _header[i];
                    if (_header[5] & kFooterFlag)
                        length += kFooterSize;
                    _tagLeft = length;
                    _stage = length > 0 ? Stage::Tag : Stage::Audio;
                }
                break;
            }
        }
    }
}

}  // namespace engine
