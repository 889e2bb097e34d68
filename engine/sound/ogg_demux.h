#pragma once
// The one sound stream of a multiplexed Ogg link: a link whose logical
// streams run side by side (Theora video with Vorbis sound, or two sound
// tracks), their pages interleaved. The Vorbis decoder follows one logical
// stream only and takes another's pages for damage, so such a link is handed
// to it as the pages of its first Vorbis stream alone, in file order; pages
// keep their own checksums, so nothing is rewritten.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

struct OggStreamsOfLink {
    int streams = 0;  // the logical streams the link begins
    bool hasVorbis = false;
};

// What the link's first pages begin.
OggStreamsOfLink oggStreamsOf(const uint8_t* data, size_t size);

// The pages of the link's first Vorbis stream, when it begins more than one
// logical stream and one of them is Vorbis: true, and `pages` holds them.
// False (pages untouched) for a link of one stream or of no Vorbis stream.
bool firstVorbisStreamPages(const uint8_t* data, size_t size, std::vector<uint8_t>& pages);

}  // namespace engine
