#include "engine/sound/ogg_page_walk.h"

#include <algorithm>
#include <cstring>

namespace engine {
namespace {

// The framing library reads a copy; it is fed this much at a time.
constexpr size_t kFeed = size_t(64) << 10;

}  // namespace

void walkOggPages(const uint8_t* data, size_t size,
                  const std::function<bool(const ogg_page* page, size_t offset, size_t length)>& visit) {
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    size_t fed = 0;
    size_t at = 0;  // where the page or the skipped bytes that come next begin
    while (at < size) {
        ogg_page page;
        const long taken = ogg_sync_pageseek(&sync, &page);
        if (taken == 0) {
            if (fed == size)
                break;
            const size_t feed = std::min(kFeed, size - fed);
            char* buffer = ogg_sync_buffer(&sync, long(feed));
            if (!buffer)
                break;
            std::memcpy(buffer, data + fed, feed);
            ogg_sync_wrote(&sync, long(feed));
            fed += feed;
            continue;
        }
        const size_t length = size_t(taken > 0 ? taken : -taken);
        if (!visit(taken > 0 ? &page : nullptr, at, length))
            break;
        at += length;
    }
    ogg_sync_clear(&sync);
}

}  // namespace engine
