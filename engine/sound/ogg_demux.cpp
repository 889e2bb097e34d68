/*
 * Reduces the bytes of one Ogg link to the pages of its first Vorbis stream. One walk over the
 * opening pages counts the streams and looks for a Vorbis one. Only when there are at least two,
 * one of them Vorbis, does a second walk from the first byte copy pages, picking them by serial
 * number.
 */
#include "engine/sound/ogg_demux.h"

#include <cstring>
#include <functional>

#include "engine/sound/ogg_page_walk.h"

namespace engine {
namespace {

bool beginsVorbis(const ogg_page& page) {
    static const unsigned char kIdentification[] = {1, 'v', 'o', 'r', 'b', 'i', 's'};
    // The length is tested first, so that memcmp never reads past a body shorter than the seven
    // bytes.
    return page.body_len >= long(sizeof(kIdentification)) &&
           std::memcmp(page.body, kIdentification, sizeof(kIdentification)) == 0;
}

// Every whole page, in order, until `visit` returns false.
void forEachPage(const uint8_t* data, size_t size, const std::function<bool(const ogg_page&)>& visit) {
    // A null page is not passed to visit, and the walk goes on after it.
    walkOggPages(data, size, [&](const ogg_page* page, size_t, size_t) { return !page || visit(*page); });
}

}  // namespace

OggStreamsOfLink oggStreamsOf(const uint8_t* data, size_t size) {
    OggStreamsOfLink found;
    // The streams of a link all begin in its first pages, before any other.
    forEachPage(data, size, [&](const ogg_page& page) {
        if (!ogg_page_bos(&page))
            return false;
        ++found.streams;
        found.hasVorbis = found.hasVorbis || beginsVorbis(page);
        return true;
    });
    return found;
}

bool firstVorbisStreamPages(const uint8_t* data, size_t size, std::vector<uint8_t>& pages) {
    const OggStreamsOfLink streams = oggStreamsOf(data, size);
    if (streams.streams < 2 || !streams.hasVorbis)
        return false;
    bool chosen = false;
    int serial = 0;
    std::vector<uint8_t> kept;
    kept.reserve(size);
    forEachPage(data, size, [&](const ogg_page& page) {
        if (!chosen && ogg_page_bos(&page) && beginsVorbis(page)) {
            chosen = true;
            serial = ogg_page_serialno(&page);
        }
        // The opening page that was just chosen passes this test too, so the copy begins with it.
        if (chosen && ogg_page_serialno(&page) == serial) {
            kept.insert(kept.end(), page.header, page.header + page.header_len);
            kept.insert(kept.end(), page.body, page.body + page.body_len);
        }
        return true;
    });
    pages.swap(kept);
    return true;
}

}  // namespace engine
