/*
 * Checks that printf-style formatting into a std::string returns the whole output, whatever its
 * length, and throws when the C library reports failure. The table covers empty, padded and very
 * long results, and the tests after it cover the va_list form and the error.
 */
#include "engine/core/format_text.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdarg>
#include <stdexcept>
#include <string>

namespace {

using engine::formatText;

struct FormatCase {
    const char* what;
    // Filled while the table's values are built, before the test body runs; the body only
    // compares.
    std::string made;
    std::string expected;
};

std::string longText() { return std::string(70000, 'x'); }

class FormatTextTable : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatTextTable, GivesTheWholeOutputAndNothingMore) {
    const FormatCase& c = GetParam();
    EXPECT_EQ(c.made, c.expected);
    EXPECT_EQ(c.made.size(), c.expected.size());
}

// The last case contains a zero byte, so its expected string is given with its length of 7; built
// from the pointer alone it would end after "100% ".
INSTANTIATE_TEST_SUITE_P(
    Outputs, FormatTextTable,
    ::testing::Values(FormatCase{"empty format", formatText("%s", ""), ""},
                      FormatCase{"empty argument", formatText("[%s]", ""), "[]"},
                      FormatCase{"no directive", formatText("plain"), "plain"},
                      FormatCase{"exact length", formatText("%s!", "abc"), "abc!"},
                      FormatCase{"beyond any small buffer", formatText("<%s>", longText().c_str()),
                                 "<" + longText() + ">"},
                      FormatCase{"padded numbers", formatText("%05d|%-4x|%+.2f", 42, 255u, 3.14159),
                                 "00042|ff  |+3.14"},
                      FormatCase{"width from an argument", formatText("%*d", 6, -7), "    -7"},
                      FormatCase{"a percent and a zero byte", formatText("100%% %c.", '\0'),
                                 std::string("100% \0.", 7)}),
    [](const ::testing::TestParamInfo<FormatCase>& info) {
        // GoogleTest allows only letters, digits and underscores in a name, so "empty format"
        // becomes "empty_format". The labels must stay distinct after this.
        std::string name;
        for (const char* c = info.param.what; *c; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

std::string viaList(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = engine::formatTextVa(format, args);
    va_end(args);
    return text;
}

TEST(FormatText, ListFormReadsTheArgumentsOnce) {
    EXPECT_EQ(viaList("%s-%d-%s", "a", 2, "c"), "a-2-c");
    // A formatter that measures first and then writes would walk the list twice, which needs a
    // copy of it; the long text would show a list already used up.
    EXPECT_EQ(viaList("%s", longText().c_str()), longText());
}

TEST(FormatText, RefusesAFormatTheLibraryCannotApply) {
    // A width the formatter cannot represent makes it report failure.
    const char* tooWide = "%2147483648d";
    // The width 2147483648 is one more than INT_MAX.
    try {
        formatText(tooWide, 1);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Error during formatting.");
    }
}

}  // namespace
