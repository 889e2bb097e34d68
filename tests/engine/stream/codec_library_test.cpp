// FFmpeg's libraries are opened by the first decoder, not at program start:
// the program does not need them, a missing one is named, and the ones the
// headers belong to give every function.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/stream/codec_library.h"
#include "tests/support/sound/sound_test_support.h"

namespace {

using sound_test::librariesNeededAtStart;

TEST(CodecLibrary, IsNotLoadedAtProgramStart) {
    const std::vector<std::string> needed = librariesNeededAtStart();
    ASSERT_FALSE(needed.empty()) << "the dynamic section could not be read";
    for (const std::string& name : needed) {
        EXPECT_NE(name.rfind("libavcodec", 0), 0u) << name;
        EXPECT_NE(name.rfind("libavutil", 0), 0u) << name;
    }
}

TEST(CodecLibrary, OpensTheLibrariesItWasBuiltAgainst) {
    const engine::CodecLibrary library;
    ASSERT_TRUE(library.ready()) << library.error();
    EXPECT_NE(library.avcodec_find_decoder(AV_CODEC_ID_MP3), nullptr);
    AVFrame* frame = library.av_frame_alloc();
    ASSERT_NE(frame, nullptr);
    library.av_frame_free(&frame);
    EXPECT_EQ(frame, nullptr);
    EXPECT_EQ(library.av_get_bytes_per_sample(AV_SAMPLE_FMT_FLTP), 4);
}

TEST(CodecLibrary, AMissingLibraryIsNamed) {
    const struct {
        std::string util, codec, named;
    } cases[] = {
        {"libavutil-missing.so.1", engine::CodecLibrary::codecSoname(), "libavutil-missing.so.1"},
        {engine::CodecLibrary::utilSoname(), "libavcodec-missing.so.1", "libavcodec-missing.so.1"},
        // A library that loads but is no codec library: its functions are missing.
        {engine::CodecLibrary::utilSoname(), "libz.so.1", "lacks avcodec_find_decoder"},
    };
    for (const auto& c : cases) {
        const engine::CodecLibrary library(c.util, c.codec);
        EXPECT_FALSE(library.ready()) << c.codec;
        EXPECT_NE(library.error().find(c.named), std::string::npos) << library.error();
    }
}

}  // namespace
