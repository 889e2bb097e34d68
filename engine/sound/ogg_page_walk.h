#pragma once
// Walks the pages of Ogg bytes held in memory, in file order, through the
// framing library (which checks every page's checksum).
#include <ogg/ogg.h>

#include <cstddef>
#include <cstdint>
#include <functional>

namespace engine {

// Calls `visit` for every whole page, with its offset and length, and for
// every run of bytes between pages that are no page, with a null page; until
// it returns false. A page cut short at the end is not visited.
void walkOggPages(const uint8_t* data, size_t size,
                  const std::function<bool(const ogg_page* page, size_t offset, size_t length)>& visit);

}  // namespace engine
