// A chained Ogg Vorbis file (links joined one after another, as `cat a.ogg
// b.ogg` or a radio recording makes them) plays every link in order, its
// length the sum of theirs, whatever serial numbers the links carry; a chain
// whose links change rate or channel count is refused with that reason.
#include <gtest/gtest.h>

#include "engine/sound/vorbis_decoding.h"
#include "tests/support/sound/sound_test_support.h"

namespace {

using engine::DecodedAudio;
using engine::DecodeStatus;
using namespace sound_test;

DecodedAudio decode(const std::vector<uint8_t>& file) {
    return engine::decodeVorbis(file.data(), file.size(), deviceFormat());
}

class VorbisChain : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(haveTool("sox") && haveTool("oggenc")) << "the sound tests need sox and vorbis-tools"; }

    // A link of half a second at 44.1 kHz stereo.
    std::vector<uint8_t> link(int frequency, int serial) {
        const std::string path =
            makeSineOgg(dir, std::to_string(frequency) + "_" + std::to_string(serial) + ".ogg", 44100, 2, 0.5,
                        frequency, -1.0, serial);
        EXPECT_FALSE(path.empty());
        return readFile(path);
    }
    TempDir dir;
};

std::vector<uint8_t> joined(const std::vector<std::vector<uint8_t>>& links) {
    std::vector<uint8_t> file;
    for (const auto& link : links)
        file.insert(file.end(), link.begin(), link.end());
    return file;
}

TEST_F(VorbisChain, EveryLinkPlaysInOrderWhateverItsSerialNumber) {
    const int tones[] = {330, 550, 880};
    // Encoders give each file a serial number of its own; files made within
    // one second by some tools share one.
    for (const bool sameSerial : {false, true}) {
        SCOPED_TRACE(sameSerial ? "one serial number" : "a serial number each");
        std::vector<std::vector<uint8_t>> links;
        for (int i = 0; i < 3; ++i)
            links.push_back(link(tones[i], sameSerial ? 77 : 77 + i));
        const DecodedAudio chain = decode(joined(links));
        ASSERT_EQ(chain.status, DecodeStatus::Decoded);
        EXPECT_FALSE(chain.damaged);
        EXPECT_NEAR(chain.durationMs, 1500, 1);

        // Sample for sample the links decoded one by one, one after another.
        std::vector<uint8_t> expected;
        for (const auto& one : links) {
            const DecodedAudio alone = decode(one);
            ASSERT_EQ(alone.status, DecodeStatus::Decoded);
            expected.insert(expected.end(), alone.data.begin(), alone.data.end());
        }
        EXPECT_TRUE(chain.data == expected) << chain.data.size() << " bytes, expected " << expected.size();

        // Heard: each third of the sound is its link's tone, in both ears.
        const std::vector<int16_t> samples = toSamples(chain.data);
        const size_t third = samples.size() / 2 / 3;
        for (int i = 0; i < 3; ++i)
            for (int side = 0; side < 2; ++side) {
                const size_t from = size_t(i) * third + 2000, to = size_t(i + 1) * third - 2000;
                for (int j = 0; j < 3; ++j)
                    EXPECT_NEAR(toneAmplitude(samples, 2, side, 44100, tones[j], from, to), i == j ? 0.89 : 0, 0.02)
                        << "link " << i << ", side " << side << ", " << tones[j] << " Hz";
            }
    }
}

TEST_F(VorbisChain, AChainWhoseLinksChangeRateOrChannelsIsRefusedSayingSo) {
    const std::vector<uint8_t> first = link(330, 1);
    const struct {
        int rate, channels;
        const char* detail;
    } changes[] = {{22050, 2, "link 2 of 2 is 22050 Hz, 2 channels, the first 44100 Hz, 2 channels"},
                   {44100, 1, "link 2 of 2 is 44100 Hz, 1 channel, the first 44100 Hz, 2 channels"}};
    for (const auto& change : changes) {
        const std::string other =
            makeSineOgg(dir, "other" + std::to_string(change.rate) + ".ogg", change.rate, change.channels, 0.5, 550,
                        -1.0, 2);
        const DecodedAudio decoded = decode(joined({first, readFile(other)}));
        EXPECT_EQ(decoded.status, DecodeStatus::ChainChangesLayout);
        EXPECT_TRUE(decoded.data.empty());
        EXPECT_STREQ(decoded.messageFormat, "Warning: chained ogg vorbis stream changes its rate or channels: %s\n");
        EXPECT_EQ(decoded.detail, change.detail);
    }
}

TEST_F(VorbisChain, ALinkWhoseHeadersAreDamagedIsLeftOutAsDamage) {
    std::vector<uint8_t> second = link(550, 2);
    // Its identification header, in the first page, no longer passes its checksum.
    second[40] ^= 0x5A;
    const DecodedAudio decoded = decode(joined({link(330, 1), second, link(880, 3)}));
    ASSERT_EQ(decoded.status, DecodeStatus::Decoded);
    EXPECT_TRUE(decoded.damaged);
    // The links around it play, one after the other.
    EXPECT_NEAR(decoded.durationMs, 1000, 1);
    const std::vector<int16_t> samples = toSamples(decoded.data);
    EXPECT_NEAR(toneAmplitude(samples, 2, 0, 44100, 330, 2000, 20000), 0.89, 0.02);
    EXPECT_NEAR(toneAmplitude(samples, 2, 0, 44100, 880, 24000, 42000), 0.89, 0.02);
}

}  // namespace
