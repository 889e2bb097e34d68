// The tag skipper on its own: what it lets through for tags and for bytes
// that only begin like one, however the bytes are split into reads; bytes
// after the start that spell "ID3" are audio.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/stream/id3_tag_skipper.h"
#include "stream_fixtures.h"

namespace {

// The skipper's output for `stream` handed over in reads of `piece` bytes.
std::string passed(const std::string& stream, size_t piece) {
    engine::Id3TagSkipper skipper;
    std::vector<uint8_t> audio;
    for (size_t at = 0; at < stream.size(); at += piece) {
        const std::string read = stream.substr(at, piece);
        skipper.take(reinterpret_cast<const uint8_t*>(read.data()), read.size(), audio);
    }
    return std::string(audio.begin(), audio.end());
}

TEST(Id3TagSkipper, ATagGoesAndEverythingElsePassesInAnySplit) {
    const std::string frames = "\xff\xfb\x90\x64" + std::string(413, '\x11') + "\xff\xfb\x92\x64" + "ID3";
    struct Case {
        const char* name;
        std::string stream;
        std::string audio;
    };
    const std::vector<Case> cases = {
        {"no tag", frames, frames},
        {"a tag", stream_test::id3v2Tag(500, false) + frames, frames},
        {"a tag with a footer", stream_test::id3v2Tag(500, true) + frames, frames},
        {"a tag with nothing after its header", stream_test::id3v2Tag(0, false) + frames, frames},
        {"a size of more than 7 bits a byte", std::string("ID3\4\0\0\0\0\x81\0", 10) + frames,
         std::string("ID3\4\0\0\0\0\x81\0", 10) + frames},
        {"a version 0xFF", std::string("ID3\xff\0\0\0\0\1\0", 10) + frames,
         std::string("ID3\xff\0\0\0\0\1\0", 10) + frames},
        {"only the first letters", "ID" + frames, "ID" + frames},
    };
    for (const Case& c : cases)
        for (const size_t piece : {size_t{1}, size_t{3}, size_t{10}, size_t{11}, size_t{4096}}) {
            SCOPED_TRACE(std::string(c.name) + ", reads of " + std::to_string(piece));
            EXPECT_EQ(passed(c.stream, piece), c.audio);
        }
}

}  // namespace
