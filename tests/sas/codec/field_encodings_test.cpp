// The wire encodings of the field kinds, written by the byte writer and read
// by the byte reader: each case is the bytes a value gives (or the error it
// meets) as the codec's users quote them.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sas/codec/data_serial_pack.h"
#include "sas/codec/data_serial_unpack.h"
#include "sas/codec/errors.h"
#include "tests/sas/codec/frame_bytes.h"

namespace {

using sas::data_serial_t;
using sas_test::bytes;
using sas_test::hex;

// One row of the writer's table: an operation, the bytes it must leave and the error it must meet.
// Both are checked for every row, so a row with an error also fixes how much was written before
// it.
struct WriteCase {
    const char* what;
    std::function<void(data_serial_t&)> write;
    const char* bytes;  // what is in the frame afterwards, also after an error
    const char* error;  // "" when the write succeeds
};


// Binds a value to a writer operation so that a table row can hold both. A captured value is const
// inside the lambda, so each run hands op a fresh copy it may change. A plain 0 as the argument
// still picks this overload and not the text one, because an integer conversion ranks above
// building a string from a null pointer.
template <class Op>
std::function<void(data_serial_t&)> with(uint64_t value, Op op) {
    return [value, op](data_serial_t& v) {
        uint64_t copy = value;
        op(v, copy);
    };
}

// The same for text operations.
template <class Op>
std::function<void(data_serial_t&)> with(std::string text, Op op) {
    return [text, op](data_serial_t& v) {
        std::string copy = text;
        op(v, copy);
    };
}

// Both numbers need ten BCD bytes: 20 digits make ten pairs, and 19 digits round up to ten. That
// is one byte more than the nine that bcd9 writes, so the bcd_n rows below meet the size error
// even with a max of 10, after the count byte 0A is already out.
const uint64_t twenty_digits = 10000000000000000000ull;
const uint64_t nineteen_digits = 1000000000000000000ull;

// The counted kinds put a byte count first: 1234567 has seven digits, so bcd_n writes 04 and then
// 01 23 45 67. Zero has no digits to send and gives a lone 00, unless a min of 2 pads it to 02 00
// 00. For ascii a min of -1 means exactly max characters, while 0 or more is a lower bound. A
// meter keeps just the digits that fit, so 123456789 in four bytes becomes 23 45 67 89, where
// plain BCD refuses the extra digits.
TEST(SasFieldWriter, WritesEachKindAsItTravels) {
    const std::vector<WriteCase> cases = {
        {"bcd1 of 7", with(7, [](auto& v, auto& x) { v.bcd1("f", x); }), "07", ""},
        {"bcd4 of 12345678", with(12345678, [](auto& v, auto& x) { v.bcd4("f", x); }), "12 34 56 78", ""},
        {"bcd2 of 9999", with(9999, [](auto& v, auto& x) { v.bcd2("f", x); }), "99 99", ""},
        {"bcd2 refuses a fifth digit", with(12345, [](auto& v, auto& x) { v.bcd2("game", x); }), "",
         "parameter 'game' write BCD, 12345 has more than 4 digits"},
        {"bcd9 refuses a 19th digit", with(uint64_t{1000000000000000000}, [](auto& v, auto& x) { v.bcd9("f", x); }),
         "", "parameter 'f' write BCD, 1000000000000000000 has more than 18 digits"},
        {"bcd5 of 9876543210", with(9876543210, [](auto& v, auto& x) { v.bcd5("f", x); }), "98 76 54 32 10", ""},
        {"bcd9 of 0", with(0, [](auto& v, auto& x) { v.bcd9("f", x); }), "00 00 00 00 00 00 00 00 00", ""},
        {"bcd_n of 0", with(0, [](auto& v, auto& x) { v.bcd_n("f", x, 9, 0); }), "00", ""},
        {"bcd_n of 0, min 2", with(0, [](auto& v, auto& x) { v.bcd_n("f", x, 9, 2); }), "02 00 00", ""},
        {"bcd_n of 1234567", with(1234567, [](auto& v, auto& x) { v.bcd_n("f", x, 9, 0); }), "04 01 23 45 67", ""},
        {"bcd_n negative min", with(5, [](auto& v, auto& x) { v.bcd_n("f", x, 9, -3); }), "01 05", ""},
        {"bcd_n over max", with(1234567, [](auto& v, auto& x) { v.bcd_n("game", x, 3, 0); }), "",
         "parameter 'game' write BCD, max length 3<>4"},
        {"bcd_n of 20 digits", with(twenty_digits, [](auto& v, auto& x) { v.bcd_n("f", x, 10, 0); }), "0A",
         "BCD size X"},
        {"bcd_n of 19 digits", with(nineteen_digits, [](auto& v, auto& x) { v.bcd_n("f", x, 10, 0); }), "0A",
         "BCD size X"},
        {"bin8 of 255", with(255, [](auto& v, auto& x) { v.bin8("f", x); }), "FF", ""},
        {"bin8 of 256", with(256, [](auto& v, auto& x) { v.bin8("f", x); }), "", "positive overflow"},
        {"bin16 of 65535", with(65535, [](auto& v, auto& x) { v.bin16("f", x); }), "FF FF", ""},
        {"bin16 little-endian", with(0x1234, [](auto& v, auto& x) { v.bin16("f", x); }), "34 12", ""},
        {"bin16 of 65536", with(65536, [](auto& v, auto& x) { v.bin16("f", x); }), "", "positive overflow"},
        {"bin24 of 0x123456", with(0x123456, [](auto& v, auto& x) { v.bin24("f", x); }), "56 34 12", ""},
        {"bin24 of 16777216", with(16777216, [](auto& v, auto& x) { v.bin24("f", x); }), "", "positive overflow"},
        {"bin32 of 4294967295", with(4294967295, [](auto& v, auto& x) { v.bin32("f", x); }), "FF FF FF FF", ""},
        {"bin32 of 2^32", with(4294967296, [](auto& v, auto& x) { v.bin32("f", x); }), "", "positive overflow"},
        {"fixed ascii", with(std::string("abcdef"), [](auto& v, auto& x) { v.ascii("f", x, 6, -1); }),
         "61 62 63 64 65 66", ""},
        {"fixed ascii too short", with(std::string("abcde"), [](auto& v, auto& x) { v.ascii("id", x, 6, -1); }), "",
         "parameter 'id' write ascii, min length 6<>5"},
        {"fixed ascii too long", with(std::string("abcdefg"), [](auto& v, auto& x) { v.ascii("f", x, 6, -1); }), "",
         "write ascii, length"},
        {"variable ascii, no padding", with(std::string("hello"), [](auto& v, auto& x) { v.ascii("f", x, 20, 0); }),
         "68 65 6C 6C 6F", ""},
        {"variable ascii under min", with(std::string("a"), [](auto& v, auto& x) { v.ascii("f", x, 20, 2); }), "",
         "parameter 'f' write ascii, min length 2<>1"},
        {"ascii_n empty", with(std::string(), [](auto& v, auto& x) { v.ascii_n("f", x, 20, 0); }), "00", ""},
        {"ascii_n", with(std::string("ab"), [](auto& v, auto& x) { v.ascii_n("f", x, 20, 0); }), "02 61 62", ""},
        {"ascii_n of 256", with(std::string(256, 'x'), [](auto& v, auto& x) { v.ascii_n("f", x, 300, 0); }), "",
         "positive overflow"},
        {"ascii_n over max keeps its count byte",
         with(std::string("abc"), [](auto& v, auto& x) { v.ascii_n("f", x, 2, 0); }), "03", "write ascii, length"},
        {"run-time BCD width 0", with(99, [](auto& v, auto& x) { v.serialize_bcd("f", x, 0); }), "", ""},
        {"run-time BCD width 5", with(1234, [](auto& v, auto& x) { v.serialize_bcd("f", x, 5); }), "00 00 00 12 34",
         ""},
        {"meter rolls over", with(123456789, [](auto& v, auto& x) { v.serialize_meter("f", x, 4); }), "23 45 67 89",
         ""},
        {"meter width 0", with(5, [](auto& v, auto& x) { v.serialize_meter("f", x, 0); }), "", ""},
        {"no roll-over after a meter", with(123, [](auto& v, auto& x) {
             // The meter drops the leading digit of 123 and writes 23. The bcd1 that follows gets
             // the same 123 and has to refuse it, which shows that the roll-over does not stay
             // switched on in the writer for later fields.
             uint64_t meter = 123;
             v.serialize_meter("m", meter, 1);
             v.bcd1("f", x);
         }),
         "23", "parameter 'f' write BCD, 123 has more than 2 digits"},
        {"run-time BCD width 10", with(1, [](auto& v, auto& x) { v.serialize_bcd("f", x, 10); }), "", "BCD size X"},
    };
    for (const WriteCase& c : cases) {
        // A new vector and writer for each row keep the bytes that a failed write leaves behind
        // out of the next row.
        std::vector<uint8_t> out;
        sas::data_serial_pack_t writer(out);
        // The write itself happens inside this check, so the bytes can be compared only after it.
        // A mismatch does not end the loop, and the row's name tells which case failed.
        EXPECT_EQ(sas_test::error_text([&] { c.write(writer); }), c.error) << c.what;
        EXPECT_EQ(hex(out), c.bytes) << c.what;
    }
}

// An absent text leaves no trace in the frame, not even a count byte of 0, and the call does not
// turn it into an empty one. A held text travels like ascii_n, with its count first. Both calls
// share one vector, so the final "02 61 62" also proves that the first added nothing.
TEST(SasFieldWriter, OptionalTextIsWrittenOnlyWhenHeld) {
    std::vector<uint8_t> out;
    sas::data_serial_pack_t writer(out);
    std::optional<std::string> absent;
    writer.serialize_optional_string("f", absent, 20, 0);
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(absent);
    std::optional<std::string> held = "ab";
    writer.serialize_optional_string("f", held, 20, 0);
    EXPECT_EQ(hex(out), "02 61 62");
}

// One row of the reader's table. When error is not empty, value and pos_after are not compared,
// and the rows simply carry "" and 0 there.
struct ReadCase {
    const char* what;
    const char* frame;
    // True sets the last two bytes apart as the CRC. The reader does not verify them: "C1 C2"
    // alone is accepted as an empty body, although the CRC of no bytes is 0.
    bool with_crc;
    std::function<std::string(data_serial_t&)> read;  // the value read, as text
    const char* value;
    const char* error;
    size_t pos_after;  // where the reader stands after a successful read
};

// The start value 424242 is expected by no row, so an operation that returns without storing
// anything is caught. This matters for the bcd_n of no bytes, which has to set 0 and not leave the
// variable alone.
template <class Op>
std::function<std::string(data_serial_t&)> number_read(Op op) {
    return [op](data_serial_t& v) {
        uint64_t x = 424242;
        op(v, x);
        return std::to_string(x);
    };
}

// As with the numbers, "old" shows whether the read replaces the text; the variable ascii of
// nothing must clear it to "".
template <class Op>
std::function<std::string(data_serial_t&)> text_read(Op op) {
    return [op](data_serial_t& v) {
        std::string x = "old";
        op(v, x);
        return x;
    };
}

// In a bad BCD byte the high nibble is reported as value 1 and the low one as value 2, and AA
// gives 1 because the high one is tested first. The kinds differ at the CRC: bin8 stops in front
// of it, and a variable ascii, having no count, takes what is left before it, as in 5 - 2 = 3
// bytes for "abc". A counted bcd_n and a fixed ascii follow their own length and read on into the
// CRC bytes.
TEST(SasFieldReader, ReadsEachKindFromTheFrame) {
    const std::vector<ReadCase> cases = {
        {"bcd4", "23 45 67 89", false, number_read([](auto& v, auto& x) { v.bcd4("f", x); }), "23456789", "", 4},
        {"bcd1 low nibble", "9A", false, number_read([](auto& v, auto& x) { v.bcd1("f", x); }), "",
         "read_bcd, bad value 2", 0},
        {"bcd1 high nibble", "A0", false, number_read([](auto& v, auto& x) { v.bcd1("f", x); }), "",
         "read_bcd, bad value 1", 0},
        {"bcd1 both nibbles", "AA", false, number_read([](auto& v, auto& x) { v.bcd1("f", x); }), "",
         "read_bcd, bad value 1", 0},
        {"bcd2 short", "12", false, number_read([](auto& v, auto& x) { v.bcd2("amount", x); }), "",
         "read eof, parameter: amount", 0},
        {"bin16", "34 12", false, number_read([](auto& v, auto& x) { v.bin16("f", x); }), "4660", "", 2},
        {"bin24", "56 34 12", false, number_read([](auto& v, auto& x) { v.bin24("f", x); }), "1193046", "", 3},
        {"bin32", "FF FF FF FF", false, number_read([](auto& v, auto& x) { v.bin32("f", x); }), "4294967295", "", 4},
        {"bin8 before the CRC", "07 C1 C2", true, number_read([](auto& v, auto& x) { v.bin8("f", x); }), "7", "", 1},
        {"bin8 onto the CRC", "C1 C2", true, number_read([](auto& v, auto& x) { v.bin8("code", x); }), "",
         "read eof, parameter: code", 0},
        {"bin8 with one byte left", "C1", true, number_read([](auto& v, auto& x) { v.bin8("f", x); }), "",
         "read left size", 0},
        {"bcd_n", "02 12 34", false, number_read([](auto& v, auto& x) { v.bcd_n("f", x, 9, 0); }), "1234", "", 3},
        {"bcd_n of no bytes", "00", false, number_read([](auto& v, auto& x) { v.bcd_n("f", x, 9, 0); }), "0", "", 1},
        {"bcd_n over max", "04 12 34 56 78", false, number_read([](auto& v, auto& x) { v.bcd_n("f", x, 3, 0); }), "",
         "read BCD n, length", 0},
        {"bcd_n under min", "01 12", false, number_read([](auto& v, auto& x) { v.bcd_n("f", x, 9, 2); }), "",
         "read BCD n, length", 0},
        {"bcd_n of ten bytes", "0A", false, number_read([](auto& v, auto& x) { v.bcd_n("f", x, 12, 0); }), "",
         "read_bcd n, bad size", 0},
        {"bcd_n into the CRC", "02 12 34", true, number_read([](auto& v, auto& x) { v.bcd_n("f", x, 9, 0); }), "1234",
         "", 3},
        {"variable ascii takes all before the CRC", "61 62 63 C1 C2", true,
         text_read([](auto& v, auto& x) { v.ascii("f", x, 20, 0); }), "abc", "", 3},
        {"variable ascii of nothing", "C1 C2", true, text_read([](auto& v, auto& x) { v.ascii("f", x, 20, 0); }), "",
         "", 0},
        {"variable ascii under min", "61 C1 C2", true, text_read([](auto& v, auto& x) { v.ascii("f", x, 20, 2); }), "",
         "read ascii, min length", 0},
        {"variable ascii over max", "61 62 63 C1 C2", true,
         text_read([](auto& v, auto& x) { v.ascii("f", x, 2, 0); }), "", "read ascii, max length 2", 0},
        {"ascii with a negative max", "61", false, text_read([](auto& v, auto& x) { v.ascii("f", x, -1, -1); }), "",
         "read ascii, max length", 0},
        {"fixed ascii into the CRC", "61 62 63 64 C2", true,
         text_read([](auto& v, auto& x) { v.ascii("f", x, 4, -1); }), "abcd", "", 4},
        {"ascii_n", "02 61 62", false, text_read([](auto& v, auto& x) { v.ascii_n("f", x, 20, 0); }), "ab", "", 3},
        {"ascii_n over max", "03 61 62 63", false, text_read([](auto& v, auto& x) { v.ascii_n("f", x, 2, 0); }), "",
         "read ascii n, length", 0},
        {"ascii_n under a fixed length", "01 61", false,
         text_read([](auto& v, auto& x) { v.ascii_n("f", x, 2, -1); }), "", "read ascii n, length", 0},
        {"run-time BCD width 3", "00 12 34", false, number_read([](auto& v, auto& x) { v.serialize_bcd("f", x, 3); }),
         "1234", "", 3},
    };
    for (const ReadCase& c : cases) {
        // The buffer is a named variable because the reader advances its pos, which is compared
        // below.
        sas::unpack_buffer_t in{bytes(c.frame), 0};
        sas::data_serial_unpack_t reader(in, c.with_crc);
        std::string value;
        // If the read throws, the assignment never happens and value stays empty.
        EXPECT_EQ(sas_test::error_text([&] { value = c.read(reader); }), c.error) << c.what;
        // An empty error marks a row that should succeed; just then do the value and the position
        // mean anything.
        if (*c.error == '\0') {
            EXPECT_EQ(value, c.value) << c.what;
            EXPECT_EQ(in.pos, c.pos_after) << c.what;
        }
    }
}

// The lengths come from two places here. The empty frame lacks even the count byte, and "03 61"
// promises three characters but holds one. These reads end in std::out_of_range, unlike the short
// bcd2 in the table above, which names its parameter in a "read eof" message.
TEST(SasFieldReader, ReadingPastTheEndIsARangeError) {
    for (const char* frame : {"", "03 61"}) {
        sas::unpack_buffer_t in{bytes(frame), 0};
        sas::data_serial_unpack_t reader(in, false);
        std::string text;
        EXPECT_THROW(reader.ascii_n("f", text, 20, 0), std::out_of_range) << frame;
    }
    // A fixed ascii has no count byte, so its length of 3 comes from the caller and runs past the
    // single byte present.
    sas::unpack_buffer_t in{bytes("61"), 0};
    sas::data_serial_unpack_t reader(in, false);
    std::string text;
    EXPECT_THROW(reader.ascii("f", text, 3, -1), std::out_of_range);
}

// The table compares message texts alone, so the exception's type is checked here. In 1F the high
// nibble 1 is a digit and the low nibble F is not, hence value 2.
TEST(SasFieldReader, BadBcdIsItsOwnLogicError) {
    sas::unpack_buffer_t in{bytes("1F"), 0};
    sas::data_serial_unpack_t reader(in, false);
    uint64_t value = 0;
    try {
        reader.bcd1("f", value);
        // FAIL records the failure and returns, so a read that wrongly succeeds cannot pass
        // unnoticed. An exception of another type is not caught below and fails the test as well.
        FAIL() << "no error";
    } catch (const sas::error_bcd_bad_format& e) {
        // This binding compiles only while the error class derives from std::logic_error, which
        // lets callers catch it by that base.
        const std::logic_error& base = e;
        EXPECT_STREQ(base.what(), "read_bcd, bad value 2");
    }
}

// Presence is decided by the bytes left before the CRC, not by a flag in the frame. Of the five
// bytes two are the CRC; the first text uses the other three, so nothing is left for the second
// and it stays absent. An optional text can therefore be left out only from the end of a message.
TEST(SasFieldReader, OptionalTextIsPresentExactlyWhenBytesAreLeft) {
    sas::unpack_buffer_t in{bytes("02 61 62 C1 C2"), 0};
    sas::data_serial_unpack_t reader(in, true);
    std::optional<std::string> first;
    std::optional<std::string> second;
    reader.serialize_optional_string("a", first, 20, 0);
    reader.serialize_optional_string("b", second, 20, 0);
    EXPECT_EQ(first, std::optional<std::string>("ab"));
    EXPECT_FALSE(second);
}

// A visitor that holds the named optional field asks for it to be written
// even when the message does not hold it.
TEST(SasFieldWriter, OptionalTextHeldByTheSourceIsWrittenEmpty) {
    // Overrides the writer's question whether a field is held by its source, and says yes for one
    // name only.
    struct Holding : sas::data_serial_pack_t {
        using data_serial_pack_t::data_serial_pack_t;
        bool has_field(const char* name) override { return std::string(name) == "held"; }
    };
    std::vector<uint8_t> out;
    Holding writer(out);
    std::optional<std::string> held;
    std::optional<std::string> other;
    // Both texts start absent, so has_field alone makes the difference. The first is set to "" and
    // written as a count byte of 0, while the second is neither set nor written. The single 00 in
    // the vector belongs to "held".
    writer.serialize_optional_string("held", held, 20, 0);
    writer.serialize_optional_string("other", other, 20, 0);
    EXPECT_EQ(hex(out), "00");
    EXPECT_EQ(held, std::optional<std::string>(""));
    EXPECT_FALSE(other);
}

}  // namespace
