/*
 * Covers reading and writing UTF-8 one character at a time, and converting whole texts between
 * UTF-8 and wide strings. The step functions do not use code points: they pack a character's raw
 * bytes into an integer, the first byte lowest, and appending unpacks them again. The conversions
 * do work with code points, and they drop what is invalid while keeping the text around it.
 */
#include "engine/core/text.h"

#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <string>

namespace {

using namespace engine;

struct StepCase {
    const char* text;
    uint32_t code;
    int length;  // bytes the step takes
};

void PrintTo(const StepCase& c, std::ostream* os) { *os << "code 0x" << std::hex << c.code; }

class Utf8StepTable : public ::testing::TestWithParam<StepCase> {};

TEST_P(Utf8StepTable, ReadsOneCharacter) {
    const StepCase& c = GetParam();
    // The starting value is not 0, so the row with the empty text shows that the step really
    // writes a 0.
    uint32_t code = 0xDEADBEEF;
    const char* next = getNextUtf8Char(code, c.text);
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(next - c.text, c.length);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Utf8StepTable,
    ::testing::Values(StepCase{"A", 0x41, 1},
                      StepCase{"\xC3\xA9x", 0xA9C3, 2},                // e acute, first byte lowest
                      StepCase{"\xE2\x82\xAC", 0xAC82E2, 3},           // euro sign
                      StepCase{"\xF0\x9F\x98\x80", 0x989FF0, 3},       // four-byte lead read as three
                      StepCase{"\x80z", 0x80, 1},                      // stray continuation byte
                      StepCase{"", 0, 0},                              // stays at the terminator
                      StepCase{"\xE2\x82", 0x82E2, 2},                 // cut short: stops at the end
                      StepCase{"\xE2", 0xE2, 1},
                      StepCase{"\xC3", 0xC3, 1}));

TEST(Utf8Step, WalksATextToItsEnd) {
    const char* text = "a\xC3\xA9\xE2\x82\xAC";
    std::string rebuilt;
    int count = 0;
    int code = 0;
    // A code of 0 means the terminator was reached and ends the walk before anything is appended.
    // Appending each code as it was read must rebuild the same bytes.
    for (const char* p = getNextUtf8Char(code, text); code != 0; p = getNextUtf8Char(code, p)) {
        appendUtf8Char(rebuilt, static_cast<uint32_t>(code));
        ++count;
    }
    EXPECT_EQ(count, 3);
    EXPECT_EQ(rebuilt, text);
}

// The lead byte is the lowest one and decides how many bytes follow: 0xFFA9C3 starts with C3, so
// C3 and A9 are written and FF is dropped.
TEST(Utf8Append, TakesBytesByTheLeadByte) {
    std::string text;
    appendUtf8Char(text, 0x41);
    appendUtf8Char(text, 0xFFA9C3);  // two-byte lead: third byte ignored
    appendUtf8Char(text, 0xAC82E2);
    EXPECT_EQ(text, "A\xC3\xA9\xE2\x82\xAC");
}

TEST(WideText, RoundTripsNonAscii) {
    const std::wstring wide = L"Caf\u00e9 \u20ac \u4e2d";
    const std::string utf8 = wideToUtf8(wide);
    EXPECT_EQ(utf8, "Caf\xC3\xA9 \xE2\x82\xAC \xE4\xB8\xAD");
    EXPECT_EQ(utf8ToWide(utf8), wide);
}

TEST(WideText, EmptyAndNullGiveEmpty) {
    EXPECT_EQ(wideToUtf8(static_cast<const wchar_t*>(nullptr)), "");
    EXPECT_EQ(wideToUtf8(L""), "");
    EXPECT_EQ(utf8ToWide(static_cast<const char*>(nullptr)), L"");
    EXPECT_EQ(utf8ToWide(""), L"");
}

TEST(WideText, CharacterOutsideTheBasicPlaneConverts) {
    // One wchar_t can hold this character only where the type has 32 bits; with 16 bits the value
    // would not fit.
    const std::wstring wide(1, wchar_t(0x1F600));
    EXPECT_EQ(wideToUtf8(wide), "\xF0\x9F\x98\x80");
    EXPECT_EQ(utf8ToWide("\xF0\x9F\x98\x80"), wide);
}

TEST(WideText, BrokenUtf8LosesOnlyTheBrokenBytes) {
    // The literal is split because "\x82b" would be read as one longer hex escape. E2 announces
    // three bytes, but 'b' cannot continue them, so the two broken bytes go and 'b' stays.
    EXPECT_EQ(utf8ToWide("a\xE2\x82" "b"), L"ab");
    EXPECT_EQ(utf8ToWide("\xFF\xFEok"), L"ok");
    EXPECT_EQ(utf8ToWide("end\xE2\x82"), L"end");  // cut short at the very end
}

TEST(WideText, InvalidWideCharacterLosesOnlyItself) {
    std::wstring wide = L"a";
    wide.push_back(wchar_t(0xD800));    // a lone surrogate
    wide.push_back(L'b');
    wide.push_back(wchar_t(0x110000));  // beyond the last code point
    wide.push_back(L'c');
    EXPECT_EQ(wideToUtf8(wide), "abc");
}

TEST(WideText, StringFormsKeepEmbeddedNul) {
    // The explicit length of 3 is needed: built from the literal alone, the string would end at
    // the NUL.
    const std::wstring wide(L"a\0b", 3);
    const std::string utf8("a\0b", 3);
    EXPECT_EQ(wideToUtf8(wide), utf8);
    EXPECT_EQ(utf8ToWide(utf8), wide);
}

}  // namespace
