/*
 * Walks the pages of an Ogg file in memory and rewrites a granule position under a matching
 * checksum. The granule functions take an offset as given, so it must be the start of a whole
 * page, as oggPageOffsets returns it. A rewrite keeps the page's length, so offsets found earlier
 * stay valid.
 */
#include "ogg_pages.h"

#include <cstring>

namespace sound_test {
namespace {

constexpr size_t kHeaderBytes = 27;

// Byte 26 counts the segments, and one length byte for each follows the header: two segments of
// 255 and 10 make 27 + 2 + 265 = 294.
size_t pageLength(const std::vector<uint8_t>& file, size_t offset) {
    const size_t segments = file[offset + 26];
    size_t length = kHeaderBytes + segments;
    for (size_t i = 0; i < segments; ++i)
        length += file[offset + kHeaderBytes + i];
    return length;
}

// Takes the high bit first, starts at zero and has no final inversion, so zlib's crc32 would not
// match it.
uint32_t oggCrc(const uint8_t* data, size_t size) {
    uint32_t crc = 0;
    for (size_t i = 0; i < size; ++i) {
        crc ^= uint32_t(data[i]) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

}  // namespace

std::vector<size_t> oggPageOffsets(const std::vector<uint8_t>& file) {
    std::vector<size_t> offsets;
    size_t offset = 0;
    while (offset + kHeaderBytes <= file.size() && std::memcmp(&file[offset], "OggS", 4) == 0) {
        const size_t length = pageLength(file, offset);
        // A page cut off by the end of the file is left out and ends the walk.
        if (offset + length > file.size())
            break;
        offsets.push_back(offset);
        offset += length;
    }
    return offsets;
}

int64_t oggGranule(const std::vector<uint8_t>& file, size_t pageOffset) {
    uint64_t granule = 0;
    for (int i = 7; i >= 0; --i)
        granule = granule << 8 | file[pageOffset + 6 + size_t(i)];
    return int64_t(granule);
}

void setOggGranule(std::vector<uint8_t>& file, size_t pageOffset, int64_t granule) {
    for (int i = 0; i < 8; ++i)
        file[pageOffset + 6 + size_t(i)] = uint8_t(uint64_t(granule) >> (8 * i));
    // The checksum covers its own field as zeros, so the field is cleared before oggCrc runs.
    std::memset(&file[pageOffset + 22], 0, 4);
    const uint32_t crc = oggCrc(&file[pageOffset], pageLength(file, pageOffset));
    for (int i = 0; i < 4; ++i)
        file[pageOffset + 22 + size_t(i)] = uint8_t(crc >> (8 * i));
}

}  // namespace sound_test
