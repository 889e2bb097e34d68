/*
 * Checks the engine's text helpers, and one helper for time arithmetic, against tables of inputs
 * and expected results. For each table a plain struct holds one row, a PrintTo overload describes
 * the row in failure messages, and a parameterised test body runs once per row listed in the
 * INSTANTIATE_TEST_SUITE_P after it. Null pointers, forbidden empty arguments and sorting have
 * single tests. The tests share no state, so a new case usually needs just a new row.
 */
#include "engine/core/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace engine;

struct CompareCase {
    const char* a;
    const char* b;
    int expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// struct. Without it a failing row would be shown as raw bytes.
void PrintTo(const CompareCase& c, std::ostream* os) { *os << '"' << c.a << "\" vs \"" << c.b << '"'; }

class CompareNoCaseTable : public ::testing::TestWithParam<CompareCase> {};

TEST_P(CompareNoCaseTable, OrdersBothWays) {
    const CompareCase& c = GetParam();
    EXPECT_EQ(compareNoCase(c.a, c.b), c.expected) << '"' << c.a << "\" vs \"" << c.b << '"';
    // Swapping the arguments must give the exact negation. This pins the result to -1, 0 or 1, so
    // returning a plain byte difference would fail even where its sign is right.
    EXPECT_EQ(compareNoCase(c.b, c.a), -c.expected) << "reversed";
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CompareNoCaseTable,
    ::testing::Values(CompareCase{"Hello", "hELLO", 0},
                      CompareCase{"", "", 0},
                      CompareCase{"abc", "abd", -1},
                      CompareCase{"ABC", "abd", -1},
                      CompareCase{"ab", "abc", -1},          // a text that ends first is smaller
                      CompareCase{"a", "a\x80", -1},         // even against a negative byte
                      CompareCase{"_", "z", 1},              // letters compare upper case, below '_'
                      CompareCase{"_", "Z", 1},
                      CompareCase{"\xC3\xA9", "a", -1},      // bytes from 0x80 sort before ASCII
                      CompareCase{"\xC3\xA9", "\xC3\x89", 1},  // non-ASCII is not folded
                      CompareCase{"[", "a", 1},              // '[' (0x5B) is above 'A'..'Z'
                      CompareCase{"@", "a", -1}));

TEST(CompareNoCase, NullCountsAsEmpty) {
    EXPECT_EQ(compareNoCase(nullptr, ""), 0);
    EXPECT_EQ(compareNoCase(nullptr, "a"), -1);
    EXPECT_EQ(compareNoCase("a", nullptr), 1);
}

// std::sort is not stable, but no two of these names are equal when case is ignored, so one order
// is possible. "A.lua" precedes "a.LUA2" because it ends first, "_x" comes last because '_' (0x5F)
// is above 'Z' (0x5A), and the name starting with 0xC3 comes first.
TEST(CompareNoCase, LessSortsZipStyleNames) {
    std::vector<std::string> names = {"b.png", "_x", "A.lua", "a.LUA2", "\xC3\xA9t\xC3\xA9", "B"};
    std::sort(names.begin(), names.end(), LessNoCase());
    const std::vector<std::string> expected = {"\xC3\xA9t\xC3\xA9", "A.lua", "a.LUA2", "B", "b.png", "_x"};
    EXPECT_EQ(names, expected);
}

TEST(Lower, FoldsAsciiAndKeepsOtherBytes) {
    EXPECT_EQ(lower("MiXeD 123_Z"), "mixed 123_z");
    const std::string high = "\xC3\x89\xFF";
    EXPECT_EQ(lower(high), high);  // C locale: bytes above 0x7F stay
}

struct ReplaceCase {
    const char* text;
    const char* what;
    const char* with;
    const char* expected;
};

void PrintTo(const ReplaceCase& c, std::ostream* os) { *os << '"' << c.text << "\" " << c.what << " -> " << c.with; }

class ReplaceAllTable : public ::testing::TestWithParam<ReplaceCase> {};

// The search goes from left to right and continues behind each match: in "aaa" the first two
// letters become "b" and the single "a" left over no longer matches, which gives "ba".
TEST_P(ReplaceAllTable, Replaces) {
    const ReplaceCase& c = GetParam();
    EXPECT_EQ(replaceAll(c.text, c.what, c.with), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ReplaceAllTable,
    ::testing::Values(ReplaceCase{"aaa", "aa", "b", "ba"},           // never rescans
                      ReplaceCase{"abab", "ab", "abab", "abababab"},  // inserted text is not rescanned
                      ReplaceCase{"x.y.z", ".", "", "xyz"},
                      ReplaceCase{"hello", "xyz", "q", "hello"},
                      ReplaceCase{"", "a", "b", ""},
                      ReplaceCase{"a", "a", "", ""},
                      ReplaceCase{"%s and %s", "%s", "it", "it and it"}));

// An empty pattern would match at every position without moving forward, so it is refused instead
// of being given a meaning.
TEST(ReplaceAll, EmptyPatternIsAnError) {
    EXPECT_THROW(replaceAll("abc", "", "x"), std::invalid_argument);
}

struct SplitTextCase {
    const char* text;
    const char* delimiter;
    std::vector<std::string> expected;
};

void PrintTo(const SplitTextCase& c, std::ostream* os) { *os << '"' << c.text << "\" by " << c.delimiter; }

class SplitTextTable : public ::testing::TestWithParam<SplitTextCase> {};

// The delimiter counts as a whole: "a::b:c" split by "::" keeps the single colon inside its second
// piece.
TEST_P(SplitTextTable, Pieces) {
    const SplitTextCase& c = GetParam();
    EXPECT_EQ(splitText(c.text, c.delimiter), c.expected) << '"' << c.text << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SplitTextTable,
    ::testing::Values(SplitTextCase{"a,b,c", ",", {"a", "b", "c"}},
                      SplitTextCase{",,a,,b,", ",", {"a", "b"}},  // empty pieces left out
                      SplitTextCase{"", ",", {}},
                      SplitTextCase{",,,", ",", {}},
                      SplitTextCase{"one", ",", {"one"}},
                      SplitTextCase{"a::b:c", "::", {"a", "b:c"}}));

TEST(SplitText, EmptyDelimiterIsAnError) {
    EXPECT_THROW(splitText("abc", ""), std::invalid_argument);
}

// The rejected characters are the direct neighbours of the three accepted ranges: '/' and ':'
// around the digits, '@' and 'G' around the capitals, '`' and 'g' around the small letters. 0xC1
// is 'A' with its top bit set, so it catches code that masks the byte or mishandles a negative
// char.
TEST(HexDigitValue, DigitsOfEitherCaseAndNothingAround) {
    const struct {
        char c;
        int value;
    } cases[] = {{'0', 0},  {'9', 9},  {'a', 10}, {'f', 15}, {'A', 10}, {'F', 15},  {'/', -1},
                 {':', -1}, {'@', -1}, {'G', -1}, {'`', -1}, {'g', -1}, {'\0', -1}, {'\xC1', -1}};
    for (const auto& c : cases)
        EXPECT_EQ(hexDigitValue(c.c), c.value) << "'" << c.c << "'";
}

struct TimeCase {
    long long seconds;
    long nanoseconds;
    long long milliseconds;
    long long expectedSeconds;
    long expectedNanoseconds;
};

void PrintTo(const TimeCase& c, std::ostream* os) {
    *os << c.seconds << "s " << c.nanoseconds << "ns + " << c.milliseconds << "ms";
}

class AddMillisecondsTable : public ::testing::TestWithParam<TimeCase> {};

// A timespec is valid only with nanoseconds from 0 to 999999999, so the helper must carry and
// borrow seconds. Going back 200 ms from 10 s 100000000 ns would leave -100000000 ns; borrowing
// one second turns that into 9 s 900000000 ns.
TEST_P(AddMillisecondsTable, KeepsNanosecondsInRange) {
    const TimeCase& c = GetParam();
    timespec t{};
    t.tv_sec = c.seconds;
    t.tv_nsec = c.nanoseconds;
    addMilliseconds(t, c.milliseconds);
    EXPECT_EQ(t.tv_sec, c.expectedSeconds);
    EXPECT_EQ(t.tv_nsec, c.expectedNanoseconds);
}

INSTANTIATE_TEST_SUITE_P(
    Times, AddMillisecondsTable,
    ::testing::Values(TimeCase{10, 0, 250, 10, 250000000},
                      TimeCase{10, 900000000, 100, 11, 0},
                      TimeCase{10, 999999999, 1, 11, 999999},
                      TimeCase{0, 500000000, 2500, 3, 0},
                      TimeCase{0, 0, 5000000, 5000, 0},         // beyond what 32-bit nanoseconds hold
                      TimeCase{10, 100000000, -200, 9, 900000000},  // backward
                      TimeCase{10, 0, -10000, 0, 0},
                      TimeCase{10, 0, 0, 10, 0}));

}  // namespace
