// The value tree in the binary encoding: how keys are normalised and laid
// out, what the reader builds, and the errors of both directions.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "script/tree_codec.h"
#include "script/tree_key.h"
#include "tests/script/lua_test_state.h"

namespace {

using qm2::tree_var_t;
using script_test::bytes;
using script_test::hex;
using Kind = qm2::tree_var_t::Kind;

// Inserts the pairs in the order given through operator[], so a later pair whose key the map holds
// equal to an earlier one replaces its value. Keys keep the type they are given: std::string("1")
// and int64_t(1) stay two entries here, which lets the writer tests build collisions that appear
// only after normalisation.
tree_var_t mapOf(std::initializer_list<std::pair<qm2::tree_var_index_t, tree_var_t>> entries) {
    tree_var_t map(qm2::makeMap());
    for (const auto& [key, value] : entries)
        map[key] = value;
    return map;
}

// Turns a throw into its text so that a test can compare type and message in one EXPECT_EQ. Error
// is named by the caller and also matches derived types; an exception of an unrelated type passes
// through and fails the test.
template <class Error>
std::string errorOf(auto&& call) {
    try {
        call();
    } catch (const Error& error) {
        return error.what();
    }
    return "no error";
}

// Checks kind and text together, since the text "7" alone would not tell the integer 7 from a name
// left as text.
TEST(TreeCodecKeys, NormalisationThroughTheKeyText) {
    struct Case {
        qm2::tree_var_index_t key;
        Kind kind;
        const char* text;  // asString of the normalised key
    };
    // Leading blanks and a plus sign are accepted, a trailing blank is not. The size picks the
    // integer kind: 5000000000 is above 2147483647 and becomes Integer64, and twenty nines are
    // beyond int64_t and fall to Double. Doubles go through their six-digit text too, so 1234567.5
    // loses its last digits, and -0.0 becomes the integer 0.
    const Case cases[] = {
        {std::string("7"), Kind::Integer32, "7"},
        {std::string(" 7"), Kind::Integer32, "7"},
        {std::string("+7"), Kind::Integer32, "7"},
        {std::string("-12"), Kind::Integer32, "-12"},
        {std::string("7 "), Kind::Text, "7 "},
        {std::string(""), Kind::Text, ""},
        {std::string("x"), Kind::Text, "x"},
        {std::string("1e3"), Kind::Double, "1000"},
        {std::string("0.5"), Kind::Double, "0.5"},
        {std::string("0x10"), Kind::Double, "16"},
        {std::string("inf"), Kind::Double, "inf"},
        {std::string("5000000000"), Kind::Integer64, "5000000000"},
        {std::string("99999999999999999999"), Kind::Double, "1e+20"},
        // NaN could be kept by no reader: the name stays a text.
        {std::string("nan"), Kind::Text, "nan"},
        {std::string("-nan"), Kind::Text, "-nan"},
        {int64_t(5000000000), Kind::Integer64, "5000000000"},
        {int64_t(-1), Kind::Integer32, "-1"},
        {1234567.5, Kind::Double, "1.23457e+06"},  // the double 1234570
        {2.5, Kind::Double, "2.5"},
        {-0.0, Kind::Integer32, "0"},
    };
    for (const Case& c : cases) {
        const tree_var_t normal = qm2::normalisedKey(c.key);
        EXPECT_EQ(normal.kind(), c.kind) << c.text;
        EXPECT_EQ(normal.asString(), c.text);
    }
    // The C conversions stop at an embedded NUL, so such a name stays a text.
    const std::string withNul("1\0" "2", 3);
    // The name is built with an explicit length of 3, as a plain literal would end at the NUL. Its
    // literal is in two pieces because "\02" would be read as one octal escape.
    EXPECT_EQ(qm2::normalisedKey(withNul).asString(), withNul);
}

TEST(TreeCodecWriter, TextKeysThatAreNumbersMakeSequences) {
    // Keys 1 and 2 are consecutive from 1, so the message holds the two values alone, without
    // their keys.
    EXPECT_EQ(hex(qm2::serialize(mapOf({{std::string("1"), tree_var_t(10)}, {std::string("2"), tree_var_t(20)}}))),
              "25 6E 78 20");
    // The value under 1 goes first without a key, then "x" follows with its key written out.
    EXPECT_EQ(hex(qm2::serialize(mapOf({{std::string("x"), tree_var_t(3)}, {std::string("1"), tree_var_t(4)}}))),
              "25 68 26 28 78 67 20");
    // "01" and "1" are one key; "1" comes later in byte order and supplies the value.
    EXPECT_EQ(hex(qm2::serialize(mapOf({{std::string("01"), tree_var_t(5)}, {std::string("1"), tree_var_t(6)}}))),
              "25 6A 20");
    // "1e3" normalises to the double 1000, yet a whole double is written as an integer: E8 03,
    // lowest byte first, is 0x03E8.
    EXPECT_EQ(hex(qm2::serialize(mapOf({{std::string("1e3"), tree_var_t(1)}}))), "1F 06 E8 03 65 20");
    EXPECT_EQ(hex(qm2::serialize(mapOf({{int64_t(5000000000), tree_var_t(1)}}))), "1F 09 00 F2 05 2A 01 65 20");
    // The key written is 1234570, not 1234567.5: 8A D6 12, lowest byte first, is 0x12D68A.
    EXPECT_EQ(hex(qm2::serialize(mapOf({{1234567.5, tree_var_t(1)}}))), "1F 07 8A D6 12 65 20");
    // Entries are written in the order of the normalised keys. " 7" has become the number 7 and so
    // goes ahead of the names that stay texts, whatever their places in the source map.
    EXPECT_EQ(hex(qm2::serialize(mapOf({{std::string(" 7"), tree_var_t(1)},
                                        {std::string("7 "), tree_var_t(2)},
                                        {std::string(""), tree_var_t(3)}}))),
              "1F 6B 65 16 67 29 37 20 66 20");
    EXPECT_EQ(hex(qm2::serialize(mapOf({{std::string("nan"), tree_var_t(1)}}))), "1F 2A 6E 61 6E 65 20");
    // A double key and a text key of one number: the text comes later in the map and wins.
    EXPECT_EQ(hex(qm2::serialize(mapOf({{2.5, tree_var_t(1)}, {std::string("2.5"), tree_var_t(2)}}))),
              "1F 15 00 00 00 00 00 00 04 40 66 20");
    // Collisions in every class at once, each keeping its last entry.
    EXPECT_EQ(hex(qm2::serialize(mapOf({{int64_t(1), tree_var_t(1)}, {std::string("+1"), tree_var_t(2)},
                                        {int64_t(0), tree_var_t(3)}, {std::string("0"), tree_var_t(4)},
                                        {std::nan(""), tree_var_t(5)}, {std::string("nan"), tree_var_t(6)}}))),
              "25 66 26 04 68 2A 6E 61 6E 6A 20");
}

TEST(TreeCodecWriter, ValuesAndContainers) {
    tree_var_t vector(qm2::makeVector());
    vector.push_back(tree_var_t(1));
    vector.push_back(tree_var_t("a"));
    EXPECT_EQ(hex(qm2::serialize(vector)), "56 65 28 61 57");
    EXPECT_EQ(hex(qm2::serialize(tree_var_t(qm2::makeVector()))), "58");
    EXPECT_EQ(hex(qm2::serialize(tree_var_t(qm2::makeMap()))), "27");
    EXPECT_EQ(hex(qm2::serialize(tree_var_t())), "01");
    EXPECT_EQ(hex(qm2::serialize(tree_var_t(true))), "02");
    EXPECT_EQ(hex(qm2::serialize(tree_var_t(false))), "03");
    EXPECT_EQ(hex(qm2::serialize(tree_var_t(int64_t(1) << 53))), "0B 00 00 00 00 00 00 20");
    // 2^53 is the last point up to which a double holds every integer; 2^53 + 1 would be rounded,
    // so the writer refuses it instead of changing the value. The same limit holds for keys, as
    // the next check shows.
    EXPECT_EQ(errorOf<qm2::tree_var_cast_error>([] { qm2::serialize(tree_var_t((int64_t(1) << 53) + 1)); }),
              "numeric cast");
    EXPECT_EQ(errorOf<qm2::tree_var_cast_error>(
                  [] { qm2::serialize(mapOf({{int64_t((int64_t(1) << 53) + 1), tree_var_t(1)}})); }),
              "numeric cast");
}

TEST(TreeCodecWriter, SharedMapsAreWrittenInFullAndCyclesFail) {
    const tree_var_t shared = mapOf({{std::string("v"), tree_var_t(1)}});
    const tree_var_t twice = mapOf({{std::string("a"), shared}, {std::string("b"), shared}});
    const std::string message = qm2::serialize(twice);
    EXPECT_EQ(hex(message), "1F 28 61 1F 28 76 65 20 28 62 1F 28 76 65 20 20");
    const tree_var_t read = qm2::unserialize(message);
    // Sharing is not kept across a round trip: one map under two keys comes back as two separate
    // maps, so a change to one no longer shows in the other.
    EXPECT_NE(read.find("a")->mapPtr(), read.find("b")->mapPtr());

    tree_var_t loop(qm2::makeMap());
    loop["me"] = loop;
    EXPECT_EQ(errorOf<std::logic_error>([&] { qm2::serialize(loop); }), "serialize: structure contains a cycle");
    loop.map().clear();  // lets the map go

    tree_var_t list(qm2::makeVector());
    // A longer ring, from vector to map and back to the vector, shows that cycles are found
    // through both kinds of container.
    list.push_back(mapOf({{std::string("up"), list}}));
    EXPECT_EQ(errorOf<std::logic_error>([&] { qm2::serialize(list); }), "serialize: structure contains a cycle");
    list.vector().clear();
}

TEST(TreeCodecWriter, NestingIsBounded) {
    // Returns depth vectors inside each other. The innermost one already counts, so the loop
    // starts at 1: nested(1) is a single empty vector.
    const auto nested = [](int depth) {
        tree_var_t value(qm2::makeVector());
        for (int i = 1; i < depth; ++i) {
            tree_var_t outer(qm2::makeVector());
            outer.push_back(value);
            value = outer;
        }
        return value;
    };
    // 200 levels are the most the writer takes, and the reader must accept that same depth, or a
    // message could be written that cannot be read back.
    const std::string deepest = qm2::serialize(nested(200));
    EXPECT_NO_THROW(qm2::unserialize(deepest));
    EXPECT_EQ(errorOf<std::logic_error>([&] { qm2::serialize(nested(201)); }), "serialize: structure nested too deeply");
}

TEST(TreeCodecReader, KindsOfNumbers) {
    // The form in the message decides the kind, not the size of the value: "0D 1A" is -26, which
    // would fit 32 bits, but it is read as Integer64.
    const std::pair<const char*, Kind> cases[] = {
        {"04", Kind::Integer32}, {"3D", Kind::Integer32}, {"FA", Kind::Integer32}, {"05 97", Kind::Integer64},
        {"0D 1A", Kind::Integer64}, {"15 00 00 00 00 00 00 E0 3F", Kind::Double},
    };
    for (const auto& [message, kind] : cases)
        EXPECT_EQ(qm2::unserialize(bytes(message)).kind(), kind) << message;
    EXPECT_EQ(qm2::unserialize(bytes("0D 1A")).asInteger(), -26);
    // The magnitude here is 2^63, one more than int64_t can hold, so the positive form overflows.
    // The negative form below with the same eight bytes is kept as a Double instead.
    EXPECT_EQ(errorOf<std::overflow_error>([] { qm2::unserialize(bytes("0C 00 00 00 00 00 00 00 80")); }),
              "conversion");
    const tree_var_t negative = qm2::unserialize(bytes("14 00 00 00 00 00 00 00 80"));
    EXPECT_EQ(negative.kind(), Kind::Double);
    EXPECT_EQ(negative.asNumber(), -9223372036854775808.0);
    // One step inside the range the value must stay an integer: as a double, -9223372036854775807
    // would round to -2^63 and this comparison would fail.
    EXPECT_EQ(qm2::unserialize(bytes("14 FF FF FF FF FF FF FF 7F")).asInteger64(), -9223372036854775807);
}

TEST(TreeCodecReader, TablesBecomeMapsWithTheirKeys) {
    const tree_var_t sequence = qm2::unserialize(bytes("25 6E 78 20"));
    ASSERT_TRUE(sequence.isMap());
    EXPECT_EQ(sequence.find(int64_t(1))->asInteger(), 10);
    EXPECT_EQ(sequence.find(int64_t(2))->asInteger(), 20);

    // Another opening byte starts the same sequence at key 0 instead of 1.
    const tree_var_t fromZero = qm2::unserialize(bytes("3B 6E 78 20"));
    EXPECT_EQ(fromZero.find(int64_t(0))->asInteger(), 10);

    // Boolean keys become 1 and 0; a key read twice keeps the value read last.
    const tree_var_t keys = qm2::unserialize(bytes("25 66 26 02 67 03 68 20"));
    // Three values leave two entries: 2 is stored under key 1 by its position, then the true key
    // replaces it with 3, and the false key stores 4 under 0.
    EXPECT_EQ(keys.map().size(), 2u);
    EXPECT_EQ(keys.find(int64_t(1))->asInteger(), 3);
    EXPECT_EQ(keys.find(int64_t(0))->asInteger(), 4);

    const tree_var_t doubles = qm2::unserialize(bytes("1F 15 00 00 00 00 00 00 E0 3F 65 15 00 00 00 00 00 00 F8 7F 66 20"));
    EXPECT_EQ(doubles.find(0.5)->asInteger(), 1);
    EXPECT_EQ(doubles.find(std::nan(""))->asInteger(), 2);
}

TEST(TreeCodecReader, ReferencesShareCompleteMapsOnly) {
    // Tables are numbered as they are opened, the outermost being 0. Reference 1 thus names the
    // empty table just finished, and both keys point to one map.
    const tree_var_t shared = qm2::unserialize(bytes("25 27 21 01 20"));
    EXPECT_EQ(shared.find(int64_t(1))->mapPtr(), shared.find(int64_t(2))->mapPtr());
    // A reference to a map still being read would make it contain itself.
    EXPECT_EQ(errorOf<std::runtime_error>([] { qm2::unserialize(bytes("1F 28 6D 21 00 20")); }),
              "unserialize error table cycle");
    // The reference sits in an inner table and names the outer one, so the reader must refuse any
    // table still open, not just the innermost.
    EXPECT_EQ(errorOf<std::runtime_error>([] { qm2::unserialize(bytes("25 25 21 00 20 20")); }),
              "unserialize error table cycle");
}

TEST(TreeCodecReader, KeysThatAMapCannotHold) {
    EXPECT_EQ(errorOf<std::runtime_error>([] { qm2::unserialize(bytes("1F 27 65 20")); }),
              "objects or arrays are not supported in the json index");
    EXPECT_EQ(errorOf<std::runtime_error>([] { qm2::unserialize(bytes("1F 58 65 20")); }),
              "objects or arrays are not supported in the json index");
    // 01 is what the writer gives for null. As a key it fails with a cast error, a different type
    // from the one for tables, so callers that catch errors must expect both.
    EXPECT_EQ(errorOf<qm2::tree_var_cast_error>([] { qm2::unserialize(bytes("1F 01 65 20")); }), "type cast");
    EXPECT_EQ(errorOf<qm2::tree_var_cast_error>([] { qm2::unserialize(bytes("1F FF 65 20")); }), "type cast");
    // An integer key that a double cannot hold, met by a double key.
    EXPECT_EQ(errorOf<std::overflow_error>(
                  [] { qm2::unserialize(bytes("1F 0B 01 00 00 00 00 00 20 65 15 00 00 00 00 00 00 E0 3F 66 20")); }),
              "conversion");
}

TEST(TreeCodecReader, ResultIsUntouchedOnError) {
    qm2::unserialize_state_t state;
    tree_var_t result("before");
    size_t pos = 0;
    uint8_t tag = 0;
    // The message stops before its closing byte, after two values were already read. The result
    // and the position may change only on success, so a caller can still rely on both after the
    // throw.
    EXPECT_THROW(qm2::unserialize(result, state, bytes("25 65 66"), pos, tag), std::runtime_error);
    EXPECT_EQ(result.asString(), "before");
    EXPECT_EQ(pos, 0u);
}

TEST(TreeCodecRoundTrip, TreesComeBackAsTheyWent) {
    tree_var_t inner(qm2::makeVector());
    inner.push_back(tree_var_t(0.25));
    // Length 3 is given because the text starts with a NUL; together with the byte FF it shows
    // that texts are carried by length and byte for byte.
    inner.push_back(tree_var_t(std::string("\0x\xff", 3)));
    inner.push_back(tree_var_t());
    const tree_var_t tree = mapOf({{std::string("list"), inner},
                                   {std::string("name"), tree_var_t("name")},
                                   {int64_t(-5), tree_var_t(int64_t(-123456789012))},
                                   {0.5, tree_var_t(false)},
                                   {int64_t(1), tree_var_t(true)}});
    const std::string message = qm2::serialize(tree);
    const tree_var_t read = qm2::unserialize(message);
    // Writing the read tree again and comparing bytes covers all entries and nested values at
    // once; the lookups after it pin a few values directly.
    EXPECT_EQ(hex(qm2::serialize(read)), hex(message));
    EXPECT_EQ(read.find("list")->vector().at(1).asString(), std::string("\0x\xff", 3));
    EXPECT_EQ(read.find(int64_t(-5))->asInteger64(), -123456789012);
    EXPECT_EQ(read.find("name")->asString(), "name");
}

}  // namespace
