#include "script/json_tree.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using qm2::JsonNumber;
using qm2::readJsonNumber;

// A parser that reads in place hands a number over as a span of the text with
// the following characters still there: only the span's bytes count.
TEST(JsonNumberText, OnlyTheGivenBytesAreRead) {
    struct Case {
        std::string text;
        size_t length;
        JsonNumber::Kind kind;
        double value;
    };
    const Case cases[] = {
        {"1.57", 3, JsonNumber::Kind::Double, 1.5},
        {"2e30", 3, JsonNumber::Kind::Double, 2e3},
        {"-0.25e-1x", 8, JsonNumber::Kind::Double, -0.025},
        {"123456", 3, JsonNumber::Kind::Signed, 123},
        {"1." + std::string(80, '0') + "1", 82, JsonNumber::Kind::Double, 1.0},
        {"1." + std::string(80, '5'), 82, JsonNumber::Kind::Double, 1.5555555555555556},
    };
    for (const Case& c : cases) {
        const JsonNumber read = readJsonNumber(c.text.data(), c.length);
        EXPECT_EQ(read.kind, c.kind) << c.text;
        const double value = read.kind == JsonNumber::Kind::Signed ? double(read.integer) : read.number;
        EXPECT_DOUBLE_EQ(value, c.value) << c.text << " / " << c.length;
    }
}

}  // namespace
