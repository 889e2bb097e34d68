#pragma once
// Drops the ID3v2 tag that most MP3 files and many streams begin with, so
// that the frame sync sees frames only: a tag's bytes may look like frame
// headers, and its length is not the sync's to guess. The tag is
// found however the bytes are split into reads, a header that arrives a
// byte at a time included.
//
// The header is "ID3", two version bytes (neither 0xFF), a flags byte and
// the size of what follows in four syncsafe bytes (7 bits each, high byte
// first); flag 0x10 announces a 10-byte footer after that. Bytes that do
// not make such a header are audio and pass unchanged.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

class Id3TagSkipper {
public:
    // Appends to `audio` the bytes of this read that follow the tag (all of
    // them once the stream is past it).
    void take(const uint8_t* data, size_t size, std::vector<uint8_t>& audio);

private:
    static constexpr size_t kHeaderSize = 10;

    enum class Stage { Header, Tag, Audio };

    // The first `count` bytes of `_header` may still begin a tag header.
    bool couldBeHeader(size_t count) const;

    Stage _stage = Stage::Header;
    uint8_t _header[kHeaderSize] = {};
    size_t _held = 0;       // bytes of `_header` received
    uint64_t _tagLeft = 0;  // bytes of the tag still to drop
};

}  // namespace engine
