// The presence rule of optional fields, for every encoding that carries one:
// written only when held (or when the source of the values holds the key),
// read only when field bytes are left, each field tested on its own.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "sas/codec/data_serial_pack.h"
#include "sas/codec/data_serial_unpack.h"
#include "tests/sas/codec/frame_bytes.h"

namespace {

using sas_test::bytes;
using sas_test::error_text;
using sas_test::hex;

// Three optional fields of different encodings, as a message lists them.
struct Fields {
    std::optional<uint8_t> code;
    std::optional<uint64_t> amount;
    std::optional<std::string> note;

    void serialize(sas::data_serial_t& v) {
        v.serialize_optional_u8("code", code);
        v.serialize_optional_bcd5("amount", amount);
        v.serialize_optional_string("note", note, 20, 0);
    }
};

// A writer whose source holds the named keys, as a script table does.
struct HoldingWriter : sas::data_serial_pack_t {
    HoldingWriter(std::vector<uint8_t>& out, std::set<std::string> keys) : data_serial_pack_t(out), keys(keys) {}
    bool has_field(const char* name) override { return keys.count(name) != 0; }
    std::set<std::string> keys;
};

TEST(SasOptionalFields, WrittenOnlyWhenHeldOrHeldByTheSource) {
    struct Case {
        const char* what;
        Fields fields;
        std::set<std::string> source_keys;
        const char* bytes;
    };
    const std::vector<Case> cases = {
        {"nothing held", {}, {}, ""},
        {"all held", {7, 1234567890, "ab"}, {}, "07 12 34 56 78 90 02 61 62"},
        {"a later field without the earlier ones", {std::nullopt, std::nullopt, "ab"}, {}, "02 61 62"},
        {"the middle one only", {std::nullopt, 5, std::nullopt}, {}, "00 00 00 00 05"},
        {"held by the source: starts at zero", {}, {"code", "amount"}, "00 00 00 00 00 00"},
        {"held by the source: text starts empty", {}, {"note"}, "00"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out;
        HoldingWriter writer(out, c.source_keys);
        Fields fields = c.fields;
        fields.serialize(writer);
        EXPECT_EQ(hex(out), c.bytes) << c.what;
        // A field the source holds is held by the message afterwards.
        for (const std::string& key : c.source_keys)
            EXPECT_TRUE(key == "code" ? bool(fields.code) : key == "amount" ? bool(fields.amount) : bool(fields.note))
                << c.what << " " << key;
    }
}

TEST(SasOptionalFields, ReadWhileFieldBytesAreLeft) {
    struct Case {
        const char* what;
        const char* frame;  // field bytes, then two CRC bytes
        std::optional<uint8_t> code;
        std::optional<uint64_t> amount;
        std::optional<std::string> note;
    };
    const std::vector<Case> cases = {
        {"none", "C1 C2", std::nullopt, std::nullopt, std::nullopt},
        {"the first only", "07 C1 C2", 7, std::nullopt, std::nullopt},
        {"the first two", "07 00 00 00 12 34 C1 C2", 7, 1234, std::nullopt},
        {"all three", "07 00 00 00 12 34 01 7A C1 C2", 7, 1234, "z"},
    };
    for (const Case& c : cases) {
        sas::unpack_buffer_t in{bytes(c.frame), 0};
        sas::data_serial_unpack_t reader(in, true);
        Fields fields;
        fields.serialize(reader);
        EXPECT_EQ(fields.code, c.code) << c.what;
        EXPECT_EQ(fields.amount, c.amount) << c.what;
        EXPECT_EQ(fields.note, c.note) << c.what;
    }
}

TEST(SasOptionalFields, KeepTheErrorsOfTheirEncoding) {
    // An encoding's own checks still hold for an optional field, and a
    // frame that ends in its CRC cannot say whether one is there.
    std::optional<uint8_t> code;
    sas::unpack_buffer_t in{bytes("A0 00 00 00 00 C1 C2"), 0};
    sas::data_serial_unpack_t reader(in, true);
    std::optional<uint64_t> amount;
    EXPECT_EQ(error_text([&] { reader.serialize_optional_bcd5("amount", amount); }), "read_bcd, bad value 1");
    sas::unpack_buffer_t one{bytes("07"), 0};
    sas::data_serial_unpack_t short_reader(one, true);
    EXPECT_EQ(error_text([&] { short_reader.serialize_optional_u8("code", code); }), "read left size");
    EXPECT_FALSE(code);
}

}  // namespace
