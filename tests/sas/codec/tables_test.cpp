// The exception, denomination, bill bit and meter tables as scripts and
// message handlers read them, and their one build under concurrent first
// callers.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "sas/codec/denomination_table.h"
#include "sas/codec/exception_table.h"
#include "sas/codec/meter_table.h"
#include "tests/sas/codec/frame_bytes.h"

namespace {

using sas::exception_type_t;
using sas::meter_place_t;
using sas_test::error_text;

// An undefined code still has a readable row: type N, an empty description and code 0. Since 0x00
// is itself a defined row of type N with code 0, callers must ask defined() and not judge by the
// type or the code.
TEST(SasExceptionTable, RowsByCode) {
    struct Case {
        uint8_t code;
        bool defined;
        exception_type_t type;
        const char* letter;
        const char* desc;
    };
    const std::vector<Case> cases = {
        {0x00, true, exception_type_t::N, "N", "2-1, 12-6 No activity"},
        {0x1F, true, exception_type_t::N, "N", "12-6,13-1 No activity and waiting for player input (obsolete)"},
        {0x01, false, exception_type_t::N, "N", ""},
        {0x26, false, exception_type_t::N, "N", ""},
        {0x11, true, exception_type_t::Q, "Q", "Slot door was opened"},
        {0x3D, true, exception_type_t::Q_P, "Q/P", "15-1 A cash out ticket has been printed"},
        {0x3F, true, exception_type_t::P, "P", "15-1 Validation ID not configured"},
        {0x36, true, exception_type_t::Q, "Q", "EPROM error (different checksum \u2013 version changed)"},
        {0x9B, true, exception_type_t::Q, "Q", "Power off drop door access"},
    };
    const sas::exception_table_t& table = sas::get_exception_table();
    for (const Case& c : cases) {
        const sas::exception_info_t& row = table.at(c.code);
        EXPECT_EQ(row.defined(), c.defined) << int(c.code);
        // The row for an undefined code does not carry its own index. For 0x26 the expected code
        // is 0, while for 0x11 it is 0x11.
        EXPECT_EQ(row.code, c.defined ? c.code : 0) << int(c.code);
        EXPECT_EQ(row.type, c.type) << int(c.code);
        EXPECT_STREQ(sas::exception_type_name(row.type), c.letter) << int(c.code);
        EXPECT_EQ(row.desc, c.desc) << int(c.code);
    }
    // The table has 156 rows, which is 0x9C, so 0x9B above is the last valid index and the next
    // one throws. A type value without a name gives an empty string, so the result can be printed
    // without a null check.
    EXPECT_THROW(table.at(0x9C), std::out_of_range);
    EXPECT_STREQ(sas::exception_type_name(exception_type_t(9)), "");
}

// The totals pin the whole table: 2 + 94 + 5 + 13 = 114 defined rows out of 156, which leaves 42
// undefined. Adding or removing a row means changing the total and the count of its type together.
TEST(SasExceptionTable, HoldsTheKnownCodesOnly) {
    const sas::exception_table_t& table = sas::get_exception_table();
    EXPECT_EQ(&table, &sas::get_exception_table());
    int defined = 0;
    // Indexed by the numeric value of the type, so an added type whose value is 4 or more needs a
    // larger array.
    int by_type[4] = {};
    for (size_t code = 0; code < table.size(); ++code) {
        // Undefined rows must be skipped before counting. The ones checked above have type N and
        // would inflate that total, and their code of 0 would fail the index comparison below.
        if (!table[code].defined())
            continue;
        ++defined;
        ++by_type[int(table[code].type)];
        EXPECT_EQ(table[code].code, code);
    }
    EXPECT_EQ(table.size(), 156u);
    EXPECT_EQ(defined, 114);
    EXPECT_EQ(by_type[int(exception_type_t::N)], 2);
    EXPECT_EQ(by_type[int(exception_type_t::Q)], 94);
    EXPECT_EQ(by_type[int(exception_type_t::Q_P)], 5);
    EXPECT_EQ(by_type[int(exception_type_t::P)], 13);
    // Samples of the gaps between defined codes. The totals alone would not notice a row moved to
    // a wrong, unused code, because its code and index would still agree.
    for (const int undefined : {0x02, 0x10, 0x2F, 0x30, 0x58, 0x5F, 0x62, 0x65, 0x73, 0x7D, 0x8D, 0x90, 0x97})
        EXPECT_FALSE(table[undefined].defined()) << undefined;
}

// One cent appears with several divisors, so cents alone do not identify a row: 1/1 is 0x01, 1/2
// is 0x1B and 1/20 is 0x1F.
TEST(SasDenominationTable, FindsCodesByBothFields) {
    const sas::denomination_table_t& table = sas::get_denomination_table();
    ASSERT_EQ(table.size(), 32u);
    struct Case {
        uint32_t cents;
        uint8_t divisor;
        int code;  // -1: not found
    };
    // The pair 2/4 has the same value as 1/2 but is not found, so the lookup matches the two
    // fields as given and does not reduce the fraction.
    for (const Case& c : {Case{0, 1, 0x00}, Case{1, 1, 0x01}, Case{100, 1, 0x06}, Case{1, 20, 0x1F},
                          Case{20, 1, 0x0B}, Case{2, 1, 0x17}, Case{1, 2, 0x1B}, Case{500000, 1, 0x16},
                          Case{7, 1, -1}, Case{2, 4, -1}}) {
        if (c.code < 0)
            EXPECT_EQ(error_text([&] { sas::find_denomination(table, c.cents, c.divisor); }),
                      "denomination not found")
                << c.cents << "/" << int(c.divisor);
        else
            EXPECT_EQ(sas::find_denomination(table, c.cents, c.divisor), c.code) << c.cents << "/" << int(c.divisor);
    }
    EXPECT_EQ(&table, &sas::get_denomination_table());
}

// Bits are numbered from the low bit of the first byte upwards. 100 is bit 7 (0x80 of byte 0), 200
// is bit 8 (0x01 of byte 1) and 1000000 is bit 23 (0x80 of byte 2).
TEST(SasBillDenominationBits, SetsAndClearsOneBit) {
    struct Case {
        uint32_t value;
        bool enable;
        uint8_t before[4];
        uint8_t after[4];
    };
    // Setting a bit that is already set, or clearing one that is already clear, leaves the bytes
    // as they were, as both rows for 5 show. Neighbouring bits survive too: 25000 turns 0x01 into
    // 0x03.
    const std::vector<Case> cases = {
        {1, true, {0, 0, 0, 0}, {0x01, 0, 0, 0}},
        {200, true, {0, 0, 0, 0}, {0, 0x01, 0, 0}},
        {1000000, true, {0, 0, 0, 0}, {0, 0, 0x80, 0}},
        {100, false, {0xFF, 0xFF, 0xFF, 0xFF}, {0x7F, 0xFF, 0xFF, 0xFF}},
        {5, true, {0x04, 0, 0, 0}, {0x04, 0, 0, 0}},
        {5, false, {0x01, 0, 0, 0}, {0x01, 0, 0, 0}},
        {25000, true, {0, 0, 0x01, 0}, {0, 0, 0x03, 0}},
    };
    for (const Case& c : cases) {
        uint8_t bytes[4] = {c.before[0], c.before[1], c.before[2], c.before[3]};
        sas::set_bill_denom_bit(bytes, c.value, c.enable);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(bytes[i], c.after[i]) << c.value << " byte " << i;
    }
    for (const uint32_t bad : {3u, 100000000u}) {
        uint8_t bytes[4] = {1, 2, 3, 4};
        EXPECT_EQ(error_text([&] { sas::set_bill_denom_bit(bytes, bad, true); }), "bad value");
        // Folds the four bytes into one number, 1 + 20 + 300 + 4000 = 4321, to show that a refused
        // value leaves the mask as it was.
        EXPECT_EQ(bytes[0] + bytes[1] * 10 + bytes[2] * 100 + bytes[3] * 1000, 4321);
    }
    // 24 values fill exactly three bytes, which is why byte 3 keeps its old content in the cases
    // above.
    EXPECT_EQ(sas::get_bill_denom_bit_table().size(), 24u);
}

// The three per_ flags are independent of each other: 0x0000 has all of them, 0x1253 only
// per_game. Descriptions are compared whole, so even the odd commas of 0x0023 are part of what is
// expected.
TEST(SasMeterTable, RowsByCode) {
    struct Case {
        uint16_t code;
        const char* desc;
        uint8_t size;
        meter_place_t place;
        bool per_machine, per_game, per_denom, is_string;
    };
    const std::vector<Case> cases = {
        {0x0000, "Total coin in credits", 4, meter_place_t::gm, true, true, true, false},
        {0x000D,
         "Total SAS cashable ticket in, including nonrestricted tickets (cents) [same as meter 0080 + 0084]", 5,
         meter_place_t::gm, true, false, false, false},
        {0x1154, "Gaming machine serial number", 40, meter_place_t::gm, true, false, false, true},
        {0x1473, "AFT Registration key DB", 20, meter_place_t::host, true, false, false, true},
        {0x2002, "Gaming machine address", 1, meter_place_t::all, true, false, false, false},
        {0x1253, "Game Denomination", 1, meter_place_t::gm, false, true, false, false},
        {0x0025, "Games since last power reset", 4, meter_place_t::gm, true, false, false, false},
        {0x007F, "Weighted average theoretical payback percentage in hundredths of a percent", 4, meter_place_t::gm,
         true, true, false, false},
        {0x0023, "Total hand paid credits (sum of, Total hand paid cancelled credits and,  Total jackpot)", 4,
         meter_place_t::gm, true, false, false, false},
    };
    for (const Case& c : cases) {
        const sas::meter_info_t& row = sas::find_meter(c.code);
        EXPECT_EQ(row.code, c.code);
        EXPECT_EQ(row.desc, c.desc) << c.code;
        EXPECT_EQ(row.size, c.size) << c.code;
        EXPECT_EQ(row.place, c.place) << c.code;
        EXPECT_EQ(row.per_machine, c.per_machine) << c.code;
        EXPECT_EQ(row.per_game, c.per_game) << c.code;
        EXPECT_EQ(row.per_denom, c.per_denom) << c.code;
        EXPECT_EQ(row.is_string, c.is_string) << c.code;
    }
    // A code without a row is reported as an error, so callers never get a blank row to mistake
    // for a meter.
    for (const uint16_t missing : {0x003A, 0x1003, 0x00BE})
        EXPECT_EQ(error_text([&] { sas::find_meter(missing); }), "meter not found") << missing;
    EXPECT_STREQ(sas::meter_place_name(meter_place_t::host), "host");
    // An unknown place falls back to "gm", unlike an unknown exception type, whose name is empty.
    EXPECT_STREQ(sas::meter_place_name(meter_place_t(7)), "gm");
}

TEST(SasMeterTable, HoldsItsRowsInCodeOrder) {
    const sas::meter_table_t& table = sas::get_meter_table();
    ASSERT_EQ(table.size(), 203u);
    EXPECT_EQ(table.begin()->first, 0x0000);
    EXPECT_EQ(table.rbegin()->first, 0x2003);
    int cents = 0;
    int not_machine = 0;
    // Each row repeats its key, so the two must agree for code that holds only the row.
    for (const auto& [code, row] : table) {
        EXPECT_EQ(row.code, code);
        // Ties the text to the size: a description that contains "(cents)" must belong to a row of
        // size 5, as 0x000D does. Rewording one changes the count below.
        if (row.desc.find("(cents)") != std::string::npos) {
            ++cents;
            EXPECT_EQ(row.size, 5) << code;
        }
        // Adds one for each row whose per_machine flag is false, such as 0x1253.
        not_machine += !row.per_machine;
    }
    EXPECT_EQ(cents, 26);
    EXPECT_EQ(not_machine, 8);
    EXPECT_EQ(&table, &sas::get_meter_table());
}

// Works on a copy, because the table itself is shared by all callers. The arguments differ from
// the existing row in text and size, so a partial overwrite before the error would show.
TEST(SasMeterTable, DuplicateCodeChangesNothing) {
    sas::meter_table_t table = sas::get_meter_table();
    EXPECT_EQ(error_text([&] {
                  sas::add_machine_meter(table, 0x0005, "other", 9, false, false, true, meter_place_t::host);
              }),
              "meter code duplicate");
    EXPECT_EQ(table.at(0x0005).desc, "Games played");
    EXPECT_EQ(table.at(0x0005).size, 4);
    EXPECT_EQ(table.size(), 203u);
}

// Here a repeated code replaces the row and the size stays at 39, whereas add_machine_meter
// refuses it. The replacement is tried on a copy to keep the shared table intact.
TEST(SasLongPollMeterTable, NamesTheMeterOfEachSingleMeterPoll) {
    const sas::long_poll_meter_table_t& table = sas::get_long_poll_meter_table();
    EXPECT_EQ(table.size(), 39u);
    EXPECT_EQ(table.at(0x0013).desc, "total drop meter");
    EXPECT_EQ(table.at(0x001A).desc, "current credits");
    EXPECT_EQ(table.at(0x1002).desc, "power reset meter");
    EXPECT_EQ(table.count(0x0018), 0u);
    EXPECT_EQ(table.count(0x0048), 0u);

    sas::long_poll_meter_table_t copy = table;
    sas::add_long_poll_meter(copy, 0x0013, "replaced");
    EXPECT_EQ(copy.at(0x0013).desc, "replaced");
    EXPECT_EQ(copy.size(), 39u);
}

TEST(SasTables, FirstCallersOnManyThreadsShareOneBuild) {
    // Sized before the threads start, so no write can reallocate it. Thread t owns slots t * 4 to
    // t * 4 + 3, for example 8 to 11 for thread 2, and needs no lock.
    std::vector<const void*> seen(8 * 4);
    std::vector<std::thread> threads;
    // The index is captured by value, since the loop changes t while earlier threads may still be
    // running.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&seen, t] {
            seen[t * 4 + 0] = &sas::get_meter_table();
            seen[t * 4 + 1] = &sas::get_exception_table();
            seen[t * 4 + 2] = &sas::get_denomination_table();
            seen[t * 4 + 3] = &sas::get_long_poll_meter_table();
        });
    // The slots may be read only after every join, which also makes the threads' writes visible
    // here.
    for (std::thread& thread : threads)
        thread.join();
    // Thread 0 is the reference: equal addresses mean that all callers got the same object for
    // each table.
    for (int t = 1; t < 8; ++t)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(seen[t * 4 + k], seen[k]);
    EXPECT_EQ(sas::get_meter_table().size(), 203u);
}

}  // namespace
