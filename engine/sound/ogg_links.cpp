#include "engine/sound/ogg_links.h"

#include <algorithm>

#include "engine/sound/ogg_page_walk.h"

namespace engine {

std::vector<OggLink> oggLinks(const uint8_t* data, size_t size) {
    std::vector<OggLink> links(1);
    bool inHeaders = true;  // the link's pages so far all begin logical streams
    bool ended = false;     // every logical stream the link began has ended
    std::vector<int> open;  // the serial numbers of the link's streams that go on
    walkOggPages(data, size, [&](const ogg_page* page, size_t at, size_t) {
        if (!page)
            return true;
        // The checksum held: this is a page, and its flags can be trusted.
        // A link ends where a stream begins after the link's own pages, or
        // after the last of its streams ended (a link whose first page was
        // lost is still a link of its own).
        const bool begins = ogg_page_bos(page) != 0;
        if ((begins && !inHeaders) || ended) {
            links.back().size = at - links.back().offset;
            links.push_back({at, 0});
            open.clear();
            ended = false;
        }
        inHeaders = begins;
        const int serial = ogg_page_serialno(page);
        if (begins)
            open.push_back(serial);
        if (ogg_page_eos(page)) {
            open.erase(std::remove(open.begin(), open.end(), serial), open.end());
            ended = open.empty();
        }
        return true;
    });
    links.back().size = size - links.back().offset;
    return links;
}

}  // namespace engine
