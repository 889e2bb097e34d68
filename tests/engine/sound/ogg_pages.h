#pragma once
// Just enough of the Ogg page layout to damage a file in a controlled way:
// find the pages and rewrite a page's granule position with a valid checksum.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace sound_test {

// Byte offsets of the pages, in file order.
std::vector<size_t> oggPageOffsets(const std::vector<uint8_t>& file);
int64_t oggGranule(const std::vector<uint8_t>& file, size_t pageOffset);
// Sets the page's granule position and recomputes its checksum.
void setOggGranule(std::vector<uint8_t>& file, size_t pageOffset, int64_t granule);

}  // namespace sound_test
