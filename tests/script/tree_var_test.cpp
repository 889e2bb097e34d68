// The value tree: sharing of containers, key order, conversions and their errors.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "script/tree_var.h"

namespace {

using qm2::tree_var_cast_error;
using qm2::tree_var_index_t;
using qm2::tree_var_t;

// 9007199254740992, up to which a double holds every integer exactly. Adding 1 gives the smallest
// positive integer that it cannot hold, which the tests use as the inexact case.
constexpr int64_t kTwoTo53 = int64_t(1) << 53;

// Gives the message of a cast error, or "no error" if the call returns. Other exceptions, such as
// the std::overflow_error of key comparisons, are not caught here and fail the test.
std::string castError(auto&& call) {
    try {
        call();
    } catch (const tree_var_cast_error& error) {
        return error.what();
    }
    return "no error";
}

TEST(TreeVarSharing, DefaultValueIsNullAndConvertsToNothing) {
    const tree_var_t value;
    EXPECT_TRUE(value.isNull());
    EXPECT_EQ(castError([&] { (void)value.asString(); }), "type cast");
}

// Copying a tree_var_t copies the handle, not the container: what is added through the copy is
// seen through the original. Code that needs a separate map or vector has to build a new one.
TEST(TreeVarSharing, CopiesShareMapsAndVectors) {
    tree_var_t original(qm2::makeMap());
    tree_var_t copy = original;
    copy["added"].assign(tree_var_t(5));
    ASSERT_NE(original.find("added"), nullptr);
    EXPECT_EQ(original.find("added")->asInteger(), 5);

    tree_var_t list(qm2::makeVector());
    tree_var_t other = list;
    other.push_back(tree_var_t(true));
    EXPECT_EQ(list.vector().size(), 1u);
}

TEST(TreeVarSharing, SubscriptInsertsNullButFindDoesNot) {
    tree_var_t map(qm2::makeMap());
    EXPECT_EQ(map.find("missing"), nullptr);
    EXPECT_EQ(map.map().size(), 0u);
    // Even this read adds an entry, as the size of 1 below shows. Use find where a lookup must
    // leave the map alone; it answers a missing key with nullptr.
    EXPECT_TRUE(map["missing"].isNull());
    EXPECT_EQ(map.map().size(), 1u);
}

// Neither container stands in for the other, and a single value is not wrapped into one: asking
// for the wrong container throws.
TEST(TreeVarSharing, ContainerAccessOfOtherKindsIsATypeCast) {
    EXPECT_EQ(castError([] { (void)tree_var_t(1).map(); }), "type cast");
    EXPECT_EQ(castError([] { (void)tree_var_t("x").vector(); }), "type cast");
    EXPECT_EQ(castError([] { (void)tree_var_t(qm2::makeMap()).vector(); }), "type cast");
}

// Copies the keys in iteration order, which is the map's own sort order, so that tests can compare
// the whole order at once.
std::vector<tree_var_index_t> keysOf(const qm2::TreeVarMap& map) {
    std::vector<tree_var_index_t> keys;
    for (const auto& entry : map)
        keys.push_back(entry.first);
    return keys;
}

TEST(TreeVarKeyOrder, NumbersAscendThenTextsBytewise) {
    tree_var_t map(qm2::makeMap());
    // The keys go in unsorted and with mixed types. Integers and doubles are ordered together by
    // value, so 2.5 lands between 2 and 10, while the text "10" stays apart from the integer 10
    // and sorts among the texts.
    for (const tree_var_index_t& key : std::vector<tree_var_index_t>{int64_t(10), int64_t(2), 2.5, std::string("b"),
                                                                     std::string("10"), std::string("a")})
        map[key].assign(tree_var_t(1));
    const std::vector<tree_var_index_t> expected{int64_t(2), 2.5, int64_t(10), std::string("10"), std::string("a"),
                                                 std::string("b")};
    EXPECT_EQ(keysOf(map.map()), expected);
}

TEST(TreeVarKeyOrder, IntegerAndEqualDoubleAreOneKey) {
    tree_var_t map(qm2::makeMap());
    map[int64_t(1)].assign(tree_var_t("first"));
    // 1.0 finds the entry made by the integer 1, so this replaces "first" and adds nothing.
    map[1.0].assign(tree_var_t("second"));
    ASSERT_EQ(map.map().size(), 1u);
    EXPECT_EQ(map.map().begin()->second.asString(), "second");
}

TEST(TreeVarKeyOrder, TextsCompareAsUnsignedBytes) {
    tree_var_t map(qm2::makeMap());
    map[std::string("\xE9")].assign(tree_var_t(1));
    map[std::string("z")].assign(tree_var_t(2));
    map[std::string("zz")].assign(tree_var_t(3));
    // As an unsigned byte E9 is 233 and comes after 'z', which is 122. Compared as signed char it
    // would be -23 and come first. A text that is a prefix of another, as "z" of "zz", sorts
    // before it.
    const std::vector<tree_var_index_t> expected{std::string("z"), std::string("zz"), std::string("\xE9")};
    EXPECT_EQ(keysOf(map.map()), expected);
}

TEST(TreeVarKeyOrder, InexactIntegerAgainstDoubleIsAConversionError) {
    tree_var_t map(qm2::makeMap());
    // This insertion succeeds because the map is empty and there is nothing to compare with. The
    // error waits for the first double key, be it looked up or inserted.
    map[int64_t(kTwoTo53 + 1)].assign(tree_var_t(1));
    EXPECT_THROW(map.find(2.0), std::overflow_error);
    try {
        map[0.5];
        FAIL() << "no error";
    } catch (const std::overflow_error& error) {
        EXPECT_STREQ(error.what(), "conversion");
    }
    EXPECT_EQ(map.map().size(), 1u);  // the failed insertion left the map as it was
    // The largest integer rounds to 2^63, outside the integer range: not exact either.
    tree_var_t other(qm2::makeMap());
    other[std::numeric_limits<int64_t>::max()];
    EXPECT_THROW(other.find(1.0), std::overflow_error);
}

TEST(TreeVarKeyOrder, NaNKeysAreOneKeyAfterEveryNumber) {
    const double nan = std::nan("");
    tree_var_t map(qm2::makeMap());
    map[nan].assign(tree_var_t(1));
    map[int64_t(5)].assign(tree_var_t(2));
    map[-std::nan("")].assign(tree_var_t(3));
    map[std::numeric_limits<double>::infinity()].assign(tree_var_t(4));
    map[std::string("t")].assign(tree_var_t(5));
    map[int64_t(-7)].assign(tree_var_t(6));
    // Six assignments make five entries, since the NaN with the minus sign is the same key as the
    // first one.
    ASSERT_EQ(map.map().size(), 5u);
    std::vector<int> values;
    for (const auto& [key, value] : map.map())
        values.push_back(value.asInteger());
    // The keys behind these values are -7, 5, infinity, NaN and "t". NaN needs this fixed place
    // after the numbers: with plain < it would be neither less nor greater than any number, and
    // the map's order would break. The value 3 has replaced the 1 stored first.
    EXPECT_EQ(values, (std::vector<int>{6, 2, 4, 3, 5}));
    ASSERT_NE(map.find(nan), nullptr);
    EXPECT_EQ(map.find(nan)->asInteger(), 3);
    // An inexact integer may be compared with a NaN without any conversion.
    tree_var_t onlyNaN(qm2::makeMap());
    onlyNaN[nan];
    EXPECT_NO_THROW(onlyNaN[int64_t(kTwoTo53 + 1)]);
    EXPECT_EQ(onlyNaN.map().size(), 2u);
}

// One row per value with the expected outcome of each conversion. Results and error messages share
// the same columns as text, so a row can say that one conversion works while the next one throws.
struct Conversion {
    const char* name;
    tree_var_t value;
    const char* asString;  // text, or the error
    const char* asBool;
    const char* asInteger;
    const char* asInteger64;
    const char* asNumber;
};

// Calls the conversion through a member pointer, which also fixes T, and brings the result or the
// error to one text form. A bool reads "1" or "0" because std::to_string takes it as an int.
template <class T>
std::string outcome(const tree_var_t& value, T (tree_var_t::*conversion)() const) {
    try {
        const T result = (value.*conversion)();
        // The branches must be chosen at compile time, since std::to_string has no overload for a
        // std::string. Doubles take streamText and so show six digits only.
        if constexpr (std::is_same_v<T, std::string>)
            return result;
        else if constexpr (std::is_same_v<T, double>)
            return qm2::streamText(result);
        else
            return std::to_string(result);
    } catch (const tree_var_cast_error& error) {
        return error.what();
    }
}

TEST(TreeVarConversion, TableOfKindsAndValues) {
    // "type cast" means the kind has no such conversion, "numeric cast" that this value does not
    // fit. A double becomes an integer only if whole and in range: 2147483648.0 fails for 32 bits
    // but passes for 64, and -2147483648.0 fits both. Only integers and booleans convert to bool,
    // not even the double 1.0. A text of digits is never parsed.
    const Conversion cases[] = {
        {"null", tree_var_t(), "type cast", "type cast", "type cast", "type cast", "type cast"},
        {"digits text", tree_var_t("12"), "12", "type cast", "type cast", "type cast", "type cast"},
        {"int32 7", tree_var_t(7), "7", "1", "7", "7", "7"},
        {"int32 -3", tree_var_t(-3), "-3", "1", "-3", "-3", "-3"},
        {"int32 0", tree_var_t(0), "0", "0", "0", "0", "0"},
        {"double 3.0", tree_var_t(3.0), "3", "type cast", "3", "3", "3"},
        {"double 2.5", tree_var_t(2.5), "2.5", "type cast", "numeric cast", "numeric cast", "2.5"},
        {"double 1.0", tree_var_t(1.0), "1", "type cast", "1", "1", "1"},
        {"double 0.1", tree_var_t(0.1), "0.1", "type cast", "numeric cast", "numeric cast", "0.1"},
        {"double -0.0", tree_var_t(-0.0), "-0", "type cast", "0", "0", "-0"},
        {"double 2^31", tree_var_t(2147483648.0), "2.14748e+09", "type cast", "numeric cast", "2147483648",
         "2.14748e+09"},
        {"double -2^31", tree_var_t(-2147483648.0), "-2.14748e+09", "type cast", "-2147483648", "-2147483648",
         "-2.14748e+09"},
        {"double 2^63", tree_var_t(9223372036854775808.0), "9.22337e+18", "type cast", "numeric cast",
         "numeric cast", "9.22337e+18"},
        {"double nan", tree_var_t(std::nan("")), "nan", "type cast", "numeric cast", "numeric cast", "nan"},
        {"double inf", tree_var_t(HUGE_VAL), "inf", "type cast", "numeric cast", "numeric cast", "inf"},
        {"int64 2^31", tree_var_t(int64_t(2147483648)), "2147483648", "1", "numeric cast", "2147483648",
         "2.14748e+09"},
        {"int64 2^53", tree_var_t(kTwoTo53), "9007199254740992", "1", "numeric cast", "9007199254740992",
         "9.0072e+15"},
        {"int64 2^53+1", tree_var_t(kTwoTo53 + 1), "9007199254740993", "1", "numeric cast", "9007199254740993",
         "numeric cast"},
        {"int64 max", tree_var_t(std::numeric_limits<int64_t>::max()), "9223372036854775807", "1", "numeric cast",
         "9223372036854775807", "numeric cast"},
        {"true", tree_var_t(true), "1", "1", "1", "1", "1"},
        {"false", tree_var_t(false), "0", "0", "0", "0", "0"},
        {"map", tree_var_t(qm2::makeMap()), "type cast", "type cast", "type cast", "type cast", "type cast"},
        {"vector", tree_var_t(qm2::makeVector()), "type cast", "type cast", "type cast", "type cast", "type cast"},
    };
    for (const Conversion& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(outcome(c.value, &tree_var_t::asString), c.asString);
        EXPECT_EQ(outcome(c.value, &tree_var_t::asBool), c.asBool);
        EXPECT_EQ(outcome(c.value, &tree_var_t::asInteger), c.asInteger);
        EXPECT_EQ(outcome(c.value, &tree_var_t::asInteger64), c.asInteger64);
        EXPECT_EQ(outcome(c.value, &tree_var_t::asNumber), c.asNumber);
    }
}

// The table sees this number only as "9.0072e+15", which would hide a rounding error in the lower
// digits, so the exact value is compared here.
TEST(TreeVarConversion, ExactNumberOf2To53) {
    EXPECT_EQ(tree_var_t(kTwoTo53).asNumber(), 9007199254740992.0);
}

TEST(TreeVarConversion, StreamTextOfDoubles) {
    // Six significant digits are kept: 100000 is printed in full, while 1234567.0 and 1234567.5
    // give the same text, so different doubles cannot always be told apart by it. Small numbers
    // change to the exponent form between 0.0001 and 0.00001.
    const std::pair<double, const char*> cases[] = {
        {0.5, "0.5"}, {3.0, "3"}, {1234567.0, "1.23457e+06"}, {0.00001, "1e-05"}, {100000.0, "100000"},
        {-HUGE_VAL, "-inf"}, {1234567.5, "1.23457e+06"}, {0.0001, "0.0001"},
    };
    for (const auto& [number, text] : cases)
        EXPECT_EQ(qm2::streamText(number), text) << number;
}

}  // namespace
