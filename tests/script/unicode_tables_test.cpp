/*
 * Checks the Unicode tables and the UTF-8 functions against sources that do not share their code.
 * A Python script is run once and its output parsed into sets and mappings, which the fixture's
 * tests then compare with the tables at every code point. The fixture stops those tests if the
 * data is incomplete. The UTF-8 test encodes each sample with both Lua's utf8.char and the
 * function under test, then decodes it again strictly, laxly and cut short. Fixed cases cover
 * display widths and malformed bytes.
 */
#include "script/unicode_tables.h"
#include "script/utf8_text.h"

#include "tests/script/lua_harness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>
#include "tests/support/source_dir.h"

namespace {

// The last code point, itself included in the loops, so a membership vector needs kMaxCodePoint +
// 1 elements.
constexpr uint32_t kMaxCodePoint = 0x10FFFF;

// The reference data of tests/script/unicode_reference.py, made fresh from
// python's unicodedata (Unicode 14.0.0) and perl's property matching.
struct Reference {
    // One flag per code point, indexed by the code point itself.
    std::map<std::string, std::vector<bool>> sets;
    // Holds just the pairs the script lists; a code point that is absent maps to itself.
    std::map<std::string, std::map<uint32_t, uint32_t>> maps;
};

// The local static runs the script on first use and keeps the result for all later tests in the
// process. The object is never deleted, so references to it stay valid until exit. Any failure
// leaves it empty or short instead of throwing here, and SetUp notices that by the counts.
const Reference& reference() {
    static Reference* ref = [] {
        auto* r = new Reference;
        std::string script = (test_support::sourceDir() / "tests/script/unicode_reference.py").string();
        FILE* pipe = popen(("python3 '" + script + "'").c_str(), "r");
        if (!pipe)
            return r;
        std::string text;
        char buffer[65536];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            text.append(buffer, n);
        pclose(pipe);
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            std::istringstream words(line);
            std::string kind, name, item;
            words >> kind >> name;
            if (kind == "set") {
                std::vector<bool>& members = r->sets[name];
                members.assign(kMaxCodePoint + 1, false);
                while (words >> item) {
                    // Items are hexadecimal, either a range such as 41-5A, both ends included, or
                    // a single 41. Without a dash find gives npos, and npos + 1 wraps to 0, so
                    // both substr calls return the whole item and first equals last.
                    size_t dash = item.find('-');
                    uint32_t first = std::stoul(item.substr(0, dash), nullptr, 16);
                    uint32_t last = std::stoul(item.substr(dash + 1), nullptr, 16);
                    for (uint32_t c = first; c <= last; ++c)
                        members[c] = true;
                }
            } else if (kind == "map") {
                auto& mapping = r->maps[name];
                while (words >> item) {
                    // An item such as 41:61 stores 0x61 under 0x41.
                    size_t colon = item.find(':');
                    mapping[std::stoul(item.substr(0, colon), nullptr, 16)] =
                        std::stoul(item.substr(colon + 1), nullptr, 16);
                }
            }
        }
        return r;
    }();
    return *ref;
}

class UnicodeTables : public ::testing::Test {
protected:
    // The counts equal the tables listed in the two tests below, so adding a table means changing
    // them too. A fatal failure in SetUp keeps the test body from running, where at() would throw
    // for a missing name.
    void SetUp() override {
        if (reference().sets.size() != 14 || reference().maps.size() != 4)
            FAIL() << "the reference script gave no complete data";
    }
};

TEST_F(UnicodeTables, EverySetMatchesTheReferenceAtEveryCodePoint) {
    const std::pair<const char*, const script::unicode::RangeTable*> tables[] = {
        {"wide", &script::unicode::kWide},           {"ambiguous", &script::unicode::kAmbiguous},
        {"extend", &script::unicode::kExtend},       {"ignorable", &script::unicode::kIgnorable},
        {"alpha", &script::unicode::kAlpha},         {"control", &script::unicode::kControl},
        {"digit", &script::unicode::kDigit},         {"graphic", &script::unicode::kGraphic},
        {"lowercase", &script::unicode::kLowercase}, {"punctuation", &script::unicode::kPunctuation},
        {"space", &script::unicode::kSpace},         {"uppercase", &script::unicode::kUppercase},
        {"number", &script::unicode::kNumber},       {"hexdigit", &script::unicode::kHexDigit}};
    for (auto [name, table] : tables) {
        const std::vector<bool>& expected = reference().sets.at(name);
        // Each table stops after five differences, because one wrong range could otherwise print
        // thousands of lines.
        int mismatches = 0;
        for (uint32_t c = 0; c <= kMaxCodePoint && mismatches < 5; ++c) {
            if (script::unicode::contains(*table, c) != expected[c]) {
                ++mismatches;
                ADD_FAILURE() << name << " differs at U+" << std::hex << c;
            }
        }
        // Values past the last code point have no entry in the reference vector, so they are
        // checked apart: a lookup must answer false for them up to the largest uint32_t.
        EXPECT_FALSE(script::unicode::contains(*table, kMaxCodePoint + 1)) << name;
        EXPECT_FALSE(script::unicode::contains(*table, 0xFFFFFFFFu)) << name;
    }
}

TEST_F(UnicodeTables, EveryMappingMatchesTheReferenceAtEveryCodePoint) {
    const std::pair<const char*, const script::unicode::MappingTable*> tables[] = {
        {"lower", &script::unicode::kToLower},
        {"upper", &script::unicode::kToUpper},
        {"title", &script::unicode::kToTitle},
        {"fold", &script::unicode::kToFold}};
    for (auto [name, table] : tables) {
        const auto& expected = reference().maps.at(name);
        int mismatches = 0;
        for (uint32_t c = 0; c <= kMaxCodePoint && mismatches < 5; ++c) {
            auto it = expected.find(c);
            uint32_t want = it == expected.end() ? c : it->second;
            if (script::unicode::map(*table, c) != want) {
                ++mismatches;
                ADD_FAILURE() << name << " differs at U+" << std::hex << c;
            }
        }
        // Outside the Unicode range a mapping must hand its input back unchanged.
        EXPECT_EQ(script::unicode::map(*table, 0xFFFFFFFFu), 0xFFFFFFFFu);
    }
}

// The second argument decides whether ambiguous characters take two columns, as B7 shows with 1
// and 2. The order of the checks matters where a character is in several sets, and a zero-width
// one such as 64B stays 0 even with the argument true.
TEST(UnicodeWidth, WideBeforeAmbiguousBeforeZeroWidth) {
    EXPECT_EQ(script::unicode::width(0x4E2D, false), 2);
    EXPECT_EQ(script::unicode::width(0xB7, false), 1);
    EXPECT_EQ(script::unicode::width(0xB7, true), 2);
    EXPECT_EQ(script::unicode::width(0x301, false), 1);  // ambiguous wins over extend
    EXPECT_EQ(script::unicode::width(0x64B, true), 0);
    EXPECT_EQ(script::unicode::width(0x200B, false), 0);
    EXPECT_EQ(script::unicode::width('a', true), 1);
}

// Lua's own utf8 library is an independent encoder and decoder for every code point.
TEST(Utf8Text, EncodingAndDecodingAgreeWithLuasOwnLibrary) {
    test_lua::State lua;
    lua_State* L = lua.get();
    lua_getglobal(L, "utf8");
    lua_getfield(L, -1, "char");
    // An absolute index, so it stays right while the loop pushes and pops above it.
    int charIndex = lua_gettop(L);
    std::vector<uint32_t> samples;
    for (uint32_t c = 0; c <= 0x10FFFF; ++c)
        samples.push_back(c);
    // Above the Unicode range about 32,000 samples are enough. The step 0x10001 changes the low
    // and the high bits together, and the upper end, which the loop may step over, is added by
    // hand.
    for (uint32_t c = 0x110000; c < 0x7FFFFFFF; c += 0x10001)
        samples.push_back(c);
    samples.push_back(0x7FFFFFFF);
    for (uint32_t c : samples) {
        // lua_call removes the function it calls, so each round pushes a fresh copy.
        lua_pushvalue(L, charIndex);
        lua_pushinteger(L, c);
        lua_call(L, 1, 1);
        size_t len = 0;
        const char* theirs = lua_tolstring(L, -1, &len);
        std::string ours;
        script::utf8_text::append(ours, c);
        ASSERT_EQ(ours, std::string(theirs, len)) << std::hex << c;
        // The popped string belongs to Lua and theirs points into it, so the pop has to wait until
        // the comparison is done.
        lua_pop(L, 1);

        uint32_t back = 0;
        const char* end = ours.data() + ours.size();
        ASSERT_EQ(script::utf8_text::decode(ours.data(), end, back, script::utf8_text::Decoding::Lax), end);
        ASSERT_EQ(back, c);
        // Strict decoding refuses the surrogates D800 to DFFF and all values above 10FFFF; the lax
        // decoding just before must return them unchanged.
        bool strictOk = c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
        ASSERT_EQ(script::utf8_text::decode(ours.data(), end, back, script::utf8_text::Decoding::Strict) != nullptr,
                  strictOk);
        // Every truncation of a multi-byte form is invalid.
        for (size_t cut = 1; cut < ours.size(); ++cut)
            ASSERT_EQ(script::utf8_text::decode(ours.data(), ours.data() + cut, back), nullptr);
    }
    std::string big;
    // Lua's library stops at 7FFFFFFF, so the expected bytes are written out here. 32 bits do not
    // fit the 31 of the six-byte form; the seventh byte makes room, with the top two bits in 83
    // and thirty more in the five BF bytes.
    script::utf8_text::append(big, 0xFFFFFFFFu);
    EXPECT_EQ(big, "\xFE\x83\xBF\xBF\xBF\xBF\xBF");
}

TEST(Utf8Text, RejectsMalformedSequences) {
    // Covers lone continuation bytes, forms longer than their value needs (C0 80 spells 0 in two
    // bytes, and F8 87 BF BF BF is 1FFFFF, which fits in four), the byte FF, which starts no form,
    // and sequences cut short or followed by a byte that is no continuation. None holds a NUL, so
    // strlen gives the full length below.
    const char* const bad[] = {"\x80", "\xBF", "\xC0\x80", "\xC1\xBF", "\xE0\x80\x80", "\xF0\x80\x80\x80",
                               "\xF8\x87\xBF\xBF\xBF", "\xFC\x83\xBF\xBF\xBF\xBF", "\xFE\x80\x80\x80\x80\x80\x80",
                               "\xFF", "\xC3", "\xC3\x28", "\xE2\x82"};
    for (const char* s : bad) {
        uint32_t c = 0;
        EXPECT_EQ(script::utf8_text::decode(s, s + std::strlen(s), c), nullptr) << s;
        EXPECT_EQ(script::utf8_text::decodeLenient(s, s + std::strlen(s)), 0u);
    }
}

}  // namespace
