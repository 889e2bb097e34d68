// An Ogg file whose logical streams run side by side (Theora video with
// Vorbis sound, two sound tracks), their pages interleaved, plays its first
// Vorbis stream, as that stream alone would play; one without a Vorbis
// stream is refused with the decoder's reason.
#include <gtest/gtest.h>
#include <ogg/ogg.h>

#include <algorithm>
#include <cstring>

#include "engine/sound/vorbis_decoding.h"
#include "ogg_pages.h"
#include "tests/support/sound/sound_test_support.h"

namespace vorbis_multiplex {

using engine::DecodedAudio;
using engine::DecodeStatus;
using namespace sound_test;
using Pages = std::vector<std::vector<uint8_t>>;

// Decodes a file held in memory to the device format, the same for each call, so two results can
// be compared byte for byte.
DecodedAudio decode(const std::vector<uint8_t>& file) {
    return engine::decodeVorbis(file.data(), file.size(), deviceFormat());
}

// Cuts a file into its Ogg pages: a page runs from its own offset to the next one, and the last
// page runs to the end of the file.
Pages pagesOf(const std::vector<uint8_t>& file) {
    const std::vector<size_t> offsets = oggPageOffsets(file);
    Pages pages;
    for (size_t i = 0; i < offsets.size(); ++i) {
        const size_t end = i + 1 < offsets.size() ? offsets[i + 1] : file.size();
        pages.emplace_back(file.begin() + std::ptrdiff_t(offsets[i]), file.begin() + std::ptrdiff_t(end));
    }
    return pages;
}

// A video stream as a multiplexer writes one beside the sound: its own
// identification header on a page of its own, then pages of frames.
Pages videoStream(int serial, int framePages) {
    ogg_stream_state stream;
    ogg_stream_init(&stream, serial);
    Pages pages;
    // Copies each page out at once, because ogg_page only points into the stream's own buffers,
    // which later calls on the stream reuse.
    const auto take = [&](bool flush) {
        ogg_page page;
        while (flush ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) {
            std::vector<uint8_t> bytes(page.header, page.header + page.header_len);
            bytes.insert(bytes.end(), page.body, page.body + page.body_len);
            pages.push_back(std::move(bytes));
        }
    };
    std::vector<unsigned char> packet(42, 0);
    std::memcpy(packet.data(), "\x80theora", 7);
    // Packet 0 is the 42-byte header and packets 1 to framePages are the frames, hence the <=.
    // Flushing after each packet gives it a page of its own, as 3000 bytes fit in one page, so
    // videoStream(33, 12) returns 13 pages.
    for (int i = 0; i <= framePages; ++i) {
        ogg_packet out{};
        out.packet = packet.data();
        out.bytes = long(packet.size());
        out.b_o_s = i == 0;
        out.e_o_s = i == framePages;
        out.granulepos = i;
        out.packetno = i;
        ogg_stream_packetin(&stream, &out);
        take(true);
        packet.assign(3000, uint8_t(i));
    }
    ogg_stream_clear(&stream);
    return pages;
}

// Every stream's first page first, as the format asks, then the other
// pages taking turns.
std::vector<uint8_t> interleaved(const std::vector<Pages>& streams) {
    std::vector<uint8_t> file;
    for (const Pages& pages : streams)
        file.insert(file.end(), pages.front().begin(), pages.front().end());
    // Starts at 1 because the first pages are already written. A stream that has run out is passed
    // over, and the first round that adds nothing ends the file: streams of 3 and 2 pages give A0
    // B0 A1 B1 A2.
    for (size_t i = 1;; ++i) {
        bool any = false;
        for (const Pages& pages : streams)
            if (i < pages.size()) {
                file.insert(file.end(), pages[i].begin(), pages[i].end());
                any = true;
            }
        if (!any)
            return file;
    }
}

class VorbisMultiplex : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(haveTool("sox") && haveTool("oggenc")) << "the sound tests need sox and vorbis-tools";
    }
    // Streams put into one file need different serials, since the serial in a page's header is
    // what tells whose page it is. The frequency names the file, so two tones in the same
    // directory do not overwrite each other.
    std::vector<uint8_t> tone(int frequency, int serial) {
        const std::string path = makeSineOgg(dir, std::to_string(frequency) + ".ogg", 44100, 2, 1.0, frequency,
                                             -1.0, serial);
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_FALSE(path.empty());
        return readFile(path);
    }
    TempDir dir;
};

TEST_F(VorbisMultiplex, TheFirstVorbisStreamPlaysAsItWouldAlone) {
    const std::vector<uint8_t> first = tone(440, 11);
    const std::vector<uint8_t> second = tone(1000, 22);
    const DecodedAudio alone = decode(first);
    // The lone stream is the yardstick for all the cases below, so the test stops here if it did
    // not decode.
    ASSERT_EQ(alone.status, DecodeStatus::Decoded);
    struct Case {
        const char* what;
        std::vector<Pages> streams;
    } cases[] = {
        {"two sound tracks", {pagesOf(first), pagesOf(second)}},
        {"video, then sound", {videoStream(33, 12), pagesOf(first)}},
        {"video, sound and a second track", {videoStream(33, 12), pagesOf(first), pagesOf(second)}},
    };
    for (const Case& c : cases) {
        const DecodedAudio decoded = decode(interleaved(c.streams));
        ASSERT_EQ(decoded.status, DecodeStatus::Decoded) << c.what << ": " << decoded.detail;
        // Pages of the other streams between those of the sound must not count as damage.
        EXPECT_FALSE(decoded.damaged) << c.what;
        EXPECT_EQ(decoded.durationMs, alone.durationMs) << c.what;
        EXPECT_TRUE(decoded.data == alone.data) << c.what;
        const std::vector<int16_t> samples = toSamples(decoded.data);
        const size_t frames = samples.size() / 2;
        EXPECT_GT(toneAmplitude(samples, 2, 0, 44100, 440, 4096, frames - 4096), 0.5) << c.what;
        // Only the second track holds 1000 Hz, so a level below 0.001 shows that none of it was
        // mixed in or played instead.
        EXPECT_LT(toneAmplitude(samples, 2, 0, 44100, 1000, 4096, frames - 4096), 0.001) << c.what;
    }
}

TEST_F(VorbisMultiplex, AFileOfNoVorbisStreamIsRefusedSayingSo) {
    // Both streams are well-formed Ogg with serials of their own, so the refusal comes from what
    // they carry and not from a broken container.
    const DecodedAudio decoded = decode(interleaved({videoStream(5, 4), videoStream(6, 4)}));
    EXPECT_EQ(decoded.status, DecodeStatus::NotVorbis);
    EXPECT_TRUE(decoded.data.empty());
    EXPECT_STREQ(decoded.messageFormat, "Warning: failed to open ogg vorbis data: %s\n");
}

}  // namespace vorbis_multiplex
