#pragma once
// The links of a chained Ogg stream: files joined one after another (as
// `cat a.ogg b.ogg` or a radio recording makes them), each link beginning
// with its own headers. The decoder is handed one link at a time, so that a
// chain plays whole and in order whatever serial numbers its links carry.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

struct OggLink {
    size_t offset = 0;  // of the link's first page (0 for the first link)
    size_t size = 0;
};

// Cuts the bytes before every page that begins a logical stream after pages
// of another, and after the page that ends the last stream a link began: at
// least one link, which covers all the bytes when there is no such page (or
// no page at all). Bytes between pages stay in the link they follow, for the
// decoder to skip as it does.
std::vector<OggLink> oggLinks(const uint8_t* data, size_t size);

}  // namespace engine
