// The key material a deployment sets in its configuration, read by one
// reader: each key replaces today's value where it is set and only there, a
// malformed one is refused without its value in the error, and nothing of it
// reaches the log.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "base/key_settings.h"
#include "base/vek_params.h"
#include "params_test_support.h"

namespace {

using params_test::StdoutCapture;

// n words counting up from `first`, as hexadecimal text.
std::string words(int n, uint32_t first, const char* separator = " ") {
    // The separator goes only between words, and %X does not pad: words(5, 0x10, ", ") gives "10,
    // 11, 12, 13, 14".
    std::string text;
    for (int i = 0; i < n; ++i) {
        char word[16];
        std::snprintf(word, sizeof word, "%s%X", i ? separator : "", first + uint32_t(i));
        text += word;
    }
    return text;
}

// No chunk is run here, so settings() must give the same values as builtIn().
TEST(KeySettings, WithoutThemTodaysValuesStay) {
    base::VekParams params;
    const base::ParamsSettings built = base::ParamsSettings::builtIn();
    const base::ParamsSettings s = params.settings();
    EXPECT_EQ(s.backOffice.request, built.backOffice.request);
    EXPECT_EQ(s.backOffice.chainB, built.backOffice.chainB);
    EXPECT_EQ(s.slotFiles.key, built.slotFiles.key);
    EXPECT_EQ(s.slotFiles.chainConstant, built.slotFiles.chainConstant);
    EXPECT_EQ(s.boardLink.ramKeyWords, built.boardLink.ramKeyWords);
    EXPECT_EQ(s.boardLink.packetRounds, built.boardLink.packetRounds);
    EXPECT_EQ(s.kioskCipher.constants, built.kioskCipher.constants);
    EXPECT_EQ(s.sealedFiles.rounds, built.sealedFiles.rounds);
    EXPECT_EQ(s.netLinkKey, built.netLinkKey);
    // Compared with a literal instead of builtIn(), so a changed default card key fails here too.
    EXPECT_EQ(s.rfidCardKey, (base::RfidCardKey{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(s.remoteConfig.rounds, built.remoteConfig.rounds);
    EXPECT_EQ(s.remoteConfig.chainB, built.remoteConfig.chainB);
}

TEST(KeySettings, EachKeyIsReadFromItsSetting) {
    base::VekParams params;
    std::string error;
    // Each list counts up from its own start, so an expected value shows which word of which
    // setting landed in a field. The chunk also mixes the accepted spellings: spaces or commas
    // between words, an optional 0x, either letter case, and words shorter than their full width.
    ASSERT_TRUE(params.runChunk("backoffice_cipher = '" + words(16, 0xA0000000) + "'\n" +
                                    "slot_file_key = '" + words(5, 0x10, ", ") + "'\n" +
                                    "board_packet_key = '" + words(4, 0xB0) + "'\n" +
                                    "board_ram_key = '0x1234 0xabcd 0x0 FFFF'\n" +
                                    "kiosk_cipher = '" + words(32, 0xC0) + "'\n" +
                                    "sealed_file_key = '" + words(12, 0xD0) + "'\n" +
                                    "net_link_key = '" + words(4, 0xE0) + "'\n" +
                                    "rfid_key = '" + words(6, 0xF0) + "'\n" +
                                    "remote_config_cipher = '" + words(12, 0x7000) + "'",
                                &error))
        << error;
    const base::ParamsSettings s = params.settings();
    // The sixteen words are taken in order: six for request, eight for reply, then chainA and
    // chainB. The last reply word is therefore number 13 counting from zero, 0xA000000D.
    EXPECT_EQ(s.backOffice.request[0], 0xA0000000u);
    EXPECT_EQ(s.backOffice.request[5], 0xA0000005u);
    EXPECT_EQ(s.backOffice.reply[0], 0xA0000006u);
    EXPECT_EQ(s.backOffice.reply[7], 0xA000000Du);
    EXPECT_EQ(s.backOffice.chainA, 0xA000000Eu);
    EXPECT_EQ(s.backOffice.chainB, 0xA000000Fu);
    EXPECT_EQ(s.slotFiles.key, (std::array<uint32_t, 4>{0x10, 0x11, 0x12, 0x13}));
    EXPECT_EQ(s.slotFiles.chainConstant, 0x14u);
    // The suffix is not part of the key setting, so it keeps its default while the four key words
    // and the chain constant change.
    EXPECT_EQ(s.slotFiles.suffix, base::defaultSlotFileParams().suffix);
    EXPECT_EQ(s.boardLink.packetRounds, (std::array<uint32_t, 4>{0xB0, 0xB1, 0xB2, 0xB3}));
    EXPECT_EQ(s.boardLink.ramKeyWords, (std::array<uint16_t, 4>{0x1234, 0xABCD, 0, 0xFFFF}));
    ASSERT_EQ(s.kioskCipher.constants.size(), 32u);
    EXPECT_EQ(s.kioskCipher.constants[31], 0xDFu);
    // Here the two single words come first and the ten rounds follow, so rounds[9] is word 11:
    // 0xD0 + 11 = 0xDB.
    EXPECT_EQ(s.sealedFiles.trailerSeed, 0xD0u);
    EXPECT_EQ(s.sealedFiles.chainWord, 0xD1u);
    EXPECT_EQ(s.sealedFiles.rounds[9], 0xDBu);
    EXPECT_EQ(s.netLinkKey, (base::NetLinkKey{0xE0, 0xE1, 0xE2, 0xE3}));
    EXPECT_EQ(s.rfidCardKey, (base::RfidCardKey{0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5}));
    // Also twelve words, but with the ten rounds first and the chain words last, the opposite of
    // sealed_file_key. Swapping the two layouts would still pass a count check, so the positions
    // are tested.
    EXPECT_EQ(s.remoteConfig.rounds[0], 0x7000u);
    EXPECT_EQ(s.remoteConfig.rounds[9], 0x7009u);
    EXPECT_EQ(s.remoteConfig.chainA, 0x700Au);
    EXPECT_EQ(s.remoteConfig.chainB, 0x700Bu);
}

// A key's words may also be written as all their digits in one run, the form
// the link key and the card key have always had.
TEST(KeySettings, AKeyMayBeItsDigitsInOneRun) {
    base::VekParams params;
    // A run is cut by the word width: 32 digits make four 32-bit words, 12 digits make six bytes,
    // and 16 digits make four 16-bit words. A leading 0x does not count as digits.
    ASSERT_TRUE(params.runChunk("net_link_key = '0123456789abcdefFEDCBA9876543210' rfid_key = 'a0A1a2A3a4A5' "
                                "board_ram_key = '0x1234ABCD0000FFFF'"));
    const base::ParamsSettings s = params.settings();
    EXPECT_EQ(s.netLinkKey, (base::NetLinkKey{0x01234567, 0x89ABCDEF, 0xFEDCBA98, 0x76543210}));
    EXPECT_EQ(s.rfidCardKey, (base::RfidCardKey{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5}));
    EXPECT_EQ(s.boardLink.ramKeyWords, (std::array<uint16_t, 4>{0x1234, 0xABCD, 0, 0xFFFF}));
}

// Every key setting is in the one list: hidden from scripts, and read (so
// refused when malformed) by the one reader, with one failure rule.
TEST(KeySettings, EveryKeySettingIsHiddenAndReadByTheReader) {
    // The form is the word count and width as the error must spell them, so a change to either in
    // the reader has to be matched here.
    const struct {
        const char* name;
        const char* form;
    } keys[] = {
        {"backoffice_cipher", "16 hexadecimal words of 32 bits"}, {"slot_file_key", "5 hexadecimal words of 32 bits"},
        {"board_packet_key", "4 hexadecimal words of 32 bits"},   {"board_ram_key", "4 hexadecimal words of 16 bits"},
        {"kiosk_cipher", "32 hexadecimal words of 32 bits"},      {"sealed_file_key", "12 hexadecimal words of 32 bits"},
        {"net_link_key", "4 hexadecimal words of 32 bits"},       {"rfid_key", "6 hexadecimal words of 8 bits"},
        {"remote_config_cipher", "12 hexadecimal words of 32 bits"},
    };
    for (const auto& key : keys) {
        EXPECT_TRUE(base::isKeySetting(key.name)) << key.name;
        base::VekParams params;
        // Three digits fit no key, either as one word or as a run: the shortest run, for rfid_key,
        // needs twelve. The chunk itself still runs; the refusal comes from settings().
        ASSERT_TRUE(params.runChunk(std::string(key.name) + " = '5EC'"));
        try {
            params.settings();
            ADD_FAILURE() << "no error for " << key.name;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(e.what(), std::string("setting ") + key.name + ": " + key.form + " expected");
        }
    }
    // A neighbouring setting with a similar name must not count as a key.
    EXPECT_FALSE(base::isKeySetting("rfid_ports"));
}

TEST(KeySettings, AMalformedKeyIsRefusedWithoutItsValue) {
    struct Case {
        std::string chunk;
        std::string error;
    };
    // The cases cover too few and too many words, a word too wide (5EC7E has five digits where 16
    // bits allow four), a digit that is not hexadecimal, and empty text. They also cover runs of
    // the wrong length, such as 28 digits instead of 32 or 14 instead of 12, and values that are
    // not text. The unquoted rfid_key has the right twelve digits and is still refused for being a
    // number. The first remote_config_cipher has the right count, twelve, but its last word has
    // nine digits.
    const Case cases[] = {
        {"slot_file_key = '" + words(4, 0x5EC7E7) + "'", "setting slot_file_key: 5 hexadecimal words of 32 bits expected"},
        {"slot_file_key = '" + words(6, 0x5EC7E7) + "'", "setting slot_file_key: 5 hexadecimal words of 32 bits expected"},
        {"board_ram_key = '5EC7E 1 2 3'", "setting board_ram_key: 4 hexadecimal words of 16 bits expected"},
        {"board_ram_key = '5ECG 1 2 3'", "setting board_ram_key: 4 hexadecimal words of 16 bits expected"},
        {"backoffice_cipher = 12345", "setting backoffice_cipher: 16 hexadecimal words of 32 bits expected"},
        {"kiosk_cipher = {}", "setting kiosk_cipher: 32 hexadecimal words of 32 bits expected"},
        {"net_link_key = '0x5EC7E789abcdef0123456789abcd'", "setting net_link_key: 4 hexadecimal words of 32 bits expected"},
        {"net_link_key = '5EC7E789abcdef0123456789abcdeg'", "setting net_link_key: 4 hexadecimal words of 32 bits expected"},
        {"rfid_key = ''", "setting rfid_key: 6 hexadecimal words of 8 bits expected"},
        {"rfid_key = '5EC7E7A4A5A6A7'", "setting rfid_key: 6 hexadecimal words of 8 bits expected"},
        {"rfid_key = 0x5EC7E7A4A5A6", "setting rfid_key: 6 hexadecimal words of 8 bits expected"},
        {"remote_config_cipher = '" + words(11, 0x5EC7E7) + " 15EC7E7E7'",
         "setting remote_config_cipher: 12 hexadecimal words of 32 bits expected"},
        {"remote_config_cipher = '" + words(13, 0x5EC7E7) + "'",
         "setting remote_config_cipher: 12 hexadecimal words of 32 bits expected"},
    };
    for (const Case& c : cases) {
        // Each case gets its own VekParams, since a malformed key left from the previous one could
        // make settings() throw about the wrong setting.
        base::VekParams params;
        ASSERT_TRUE(params.runChunk(c.chunk)) << c.chunk;
        // Capturing starts after the chunk has run, so the text checked below is what is printed
        // while settings() reads the key.
        StdoutCapture capture;
        try {
            params.settings();
            ADD_FAILURE() << "no error for " << c.chunk;
        } catch (const std::runtime_error& e) {
            // The whole message is compared, so a value added anywhere in it would fail.
            EXPECT_EQ(e.what(), c.error) << c.chunk;
        }
        // Most of the values contain 5EC, which occurs in none of the setting names or forms, so
        // finding it in the output means that part of a key was printed.
        EXPECT_EQ(capture.text().find("5EC"), std::string::npos) << capture.text();
    }
}

}  // namespace
