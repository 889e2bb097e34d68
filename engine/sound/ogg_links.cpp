#include "engine/sound/ogg_links.h"

#include <ogg/ogg.h>

#include <algorithm>
#include <cstring>

namespace engine {
namespace {

// The framing library reads a copy; it is fed this much at a time.
constexpr size_t kFeed = size_t(64) << 10;

}  // namespace

std::vector<OggLink> oggLinks(const uint8_t* data, size_t size) {
    std::vector<OggLink> links(1);
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    size_t fed = 0;
    size_t at = 0;  // where the page or the skipped bytes that come next begin
    bool inHeaders = true;  // the link's pages so far all begin logical streams
    bool ended = false;     // every logical stream the link began has ended
    std::vector<int> open;  // the serial numbers of the link's streams that go on
    while (at < size) {
        ogg_page page;
        const long taken = ogg_sync_pageseek(&sync, &page);
        if (taken == 0) {
            if (fed == size)
                break;  // a page cut short at the end
            const size_t feed = std::min(kFeed, size - fed);
            char* buffer = ogg_sync_buffer(&sync, long(feed));
            if (!buffer)
                break;
            std::memcpy(buffer, data + fed, feed);
            ogg_sync_wrote(&sync, long(feed));
            fed += feed;
            continue;
        }
        if (taken > 0) {
            // The checksum held: this is a page, and its flags can be trusted.
            // A link ends where a stream begins after the link's own pages,
            // or after the last of its streams ended (a link whose first
            // page was lost is still a link of its own).
            const bool begins = ogg_page_bos(&page) != 0;
            if ((begins && !inHeaders) || ended) {
                links.back().size = at - links.back().offset;
                links.push_back({at, 0});
                open.clear();
                ended = false;
            }
            inHeaders = begins;
            const int serial = ogg_page_serialno(&page);
            if (begins)
                open.push_back(serial);
            if (ogg_page_eos(&page)) {
                open.erase(std::remove(open.begin(), open.end(), serial), open.end());
                ended = open.empty();
            }
        }
        at += size_t(taken > 0 ? taken : -taken);
    }
    ogg_sync_clear(&sync);
    links.back().size = size - links.back().offset;
    return links;
}

}  // namespace engine
