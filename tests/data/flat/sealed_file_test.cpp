// Sealed side files: their length, their bytes under today's constants, and
// that nothing but the exact file under the exact key gives the text back.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/params_settings.h"
#include "data/flat/sealed_file.h"
#include "data/flat/storage_item.h"
#include "tests/data/flat/flat_data_folder.h"

namespace {

using flat_memory::sealText;
using flat_memory::unsealText;

// Seals texts under a 32-bit key and a set of constants, then checks the file's length and bytes
// and that unsealing restores the text or yields nothing. Most tests call sealText and unsealText
// directly with the default constants returned here. The last one goes through StorageItem, which
// stores a sealed text as a file beside its image and reports any failed load as an empty string.
const base::SealedFileParams& today() { return base::defaultSealedFileParams(); }

TEST(FlatSealedFiles, FileLengthIsTheTextPaddedToBlocksPlusTheTrailer) {
    // The lengths follow 8 * ((n + 4) / 8 + 1) + 4 with integer division: 3 gives 8 + 4 = 12, 4
    // gives 16 + 4 = 20, and 12 gives 24 + 4 = 28. The pairs sit on both sides of each step.
    const std::pair<size_t, size_t> lengths[] = {{1, 12}, {3, 12}, {4, 20}, {8, 20}, {11, 20}, {12, 28}, {13, 28}};
    for (const auto& [text, file] : lengths)
        EXPECT_EQ(sealText(std::string(text, 'x'), 7, today()).size(), file) << text;
}

// Made by an implementation written from the format's description alone.
TEST(FlatSealedFiles, BytesUnderTodaysConstantsAreFixed) {
    // The explicit length keeps the zero byte and what follows it; without it the string would end
    // after "flat".
    const std::string text("flat\0memory", 11);
    const std::vector<uint8_t> expected = {0xFA, 0xE0, 0x45, 0xB1, 0x4B, 0x22, 0xEE, 0x2A, 0xD1, 0x9A,
                                           0xB7, 0x6B, 0xAA, 0x12, 0x1B, 0x17, 0x2C, 0x22, 0x1D, 0x44};
    const std::string file = sealText(text, 0x12345678, today());
    EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.end()), expected);
    EXPECT_EQ(unsealText(file, 0x12345678, today()), text);
}

TEST(FlatSealedFiles, TextsComeBackByteForByte) {
    // Zeros at the end must not be taken for padding, and a text of exactly one block must come
    // back whole.
    const std::string texts[] = {"a", std::string("\0", 1), std::string("ends in zeros\0\0\0", 16),
                                 std::string(1000, '\xFF'), "exactly8"};
    for (const std::string& text : texts)
        EXPECT_EQ(unsealText(sealText(text, 0xDEADBEEF, today()), 0xDEADBEEF, today()), text);
}

TEST(FlatSealedFiles, AnyChangedByteOrWrongKeyGivesNothing) {
    const std::string text = "credits=1200;bonus=7";
    const std::string file = sealText(text, 42, today());
    // The 20 characters make a file of 36 bytes, and each byte is tried with its low bit, its high
    // bit and all its bits flipped.
    for (size_t at = 0; at < file.size(); ++at) {
        for (uint8_t flip : {0x01, 0x80, 0xFF}) {
            std::string damaged = file;
            damaged[at] = static_cast<char>(damaged[at] ^ flip);
            EXPECT_FALSE(unsealText(damaged, 42, today())) << "byte " << at;
        }
    }
    for (uint32_t key : {0u, 41u, 43u, 42u ^ 0x80000000u})
        EXPECT_FALSE(unsealText(file, key, today())) << key;
    EXPECT_FALSE(unsealText(file.substr(0, file.size() - 1), 42, today()));
    // Cutting or adding 8 bytes leaves a length that a sealed file can have, so the contents must
    // give the change away; cutting one byte already breaks the length.
    EXPECT_FALSE(unsealText(file.substr(0, file.size() - 8), 42, today()));
    EXPECT_FALSE(unsealText(file + std::string(8, '\0'), 42, today()));
    EXPECT_FALSE(unsealText(file.substr(8), 42, today()));
    // None of these is a possible file length, the shortest being 12.
    for (size_t length : {0, 1, 4, 5, 11, 13})
        EXPECT_FALSE(unsealText(std::string(length, '\0'), 42, today())) << length;
}

TEST(FlatSealedFiles, OtherConstantsCannotReadTodaysFiles) {
    const std::string file = sealText("text", 1, today());
    base::SealedFileParams other = today();
    other.rounds[9] ^= 1;
    EXPECT_FALSE(unsealText(file, 1, other));
    // Starting again from today's constants keeps each attempt to a single changed bit.
    other = today();
    other.chainWord ^= 1;
    EXPECT_FALSE(unsealText(file, 1, other));
    other = today();
    other.trailerSeed ^= 1;
    EXPECT_FALSE(unsealText(file, 1, other));
}

TEST(FlatSealedFiles, SideFilesBelongToTheirImage) {
    flat_test::DataFolder folder;
    auto first = flat_memory::StorageItem::get("sealed_first");
    auto second = flat_memory::StorageItem::get("sealed_second");
    EXPECT_TRUE(first->saveFile("notes", "one", 5).ok);
    EXPECT_TRUE(second->saveFile("notes", "two", 5).ok);
    // The file is named after the image and the note, so both images can have a "notes"; three
    // characters seal to 12 bytes.
    EXPECT_EQ(folder.read("sealed_first-notes").size(), 12u);
    EXPECT_EQ(first->loadFile("notes", 5), "one");
    EXPECT_EQ(second->loadFile("notes", 5), "two");
    // A wrong key and a missing file look the same to the caller: both load as an empty string.
    EXPECT_EQ(first->loadFile("notes", 6), "");
    EXPECT_EQ(first->loadFile("never", 5), "");
    // An empty text removes the file, present or not.
    EXPECT_TRUE(first->saveFile("notes", "", 5).ok);
    EXPECT_FALSE(folder.exists("sealed_first-notes"));
    EXPECT_EQ(first->loadFile("notes", 5), "");
    EXPECT_TRUE(first->saveFile("notes", "", 5).ok);
}

}  // namespace
