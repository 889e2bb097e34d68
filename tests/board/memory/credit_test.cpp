// The credit transaction: every gate of transfer, the figures each source
// feeds, insurance and bonus, and the meter report.
#include <gtest/gtest.h>

#include "memory_test_kit.h"

namespace {

using namespace board;
using namespace board::layout;
using memory_test::admin;
using memory_test::FreshMemory;
using memory_test::owner;
using F = TCreditFrom;

// Trailing members left out of a row's braces keep their 0, so {100} is a credit of 100 with no
// bonus and no restriction, {30, 20} adds a bonus, and {30, 0, 1} is a credit of 30 under
// restriction 1.
struct Balances {
    uint32_t credit = 0;
    uint32_t bonus = 0;
    uint16_t restriction = 0;
};

// Puts the figures straight into the image instead of booking them, so no meter moves and no event
// is logged. This also reaches states that a booking would refuse.
void setBalances(XMemory& m, const Balances& b) {
    memory_test::setU32(m, kCredit, credit::kCredit, b.credit);
    memory_test::setU32(m, kCredit, credit::kBonus, b.bonus);
    memory_test::setU16(m, kSettings, settings::kRestriction, b.restriction);
}

// Gives the logged events as kind and value pairs, oldest first, without their times. Indexing
// from 2 relies on a fresh memory starting with exactly two entries; with two or fewer the result
// is empty.
std::vector<std::pair<int, int64_t>> eventsAfterStart(XMemory& m) {
    std::vector<std::pair<int, int64_t>> kinds;
    const auto entries = m.eventLog();
    for (size_t i = 2; i < entries.size(); ++i)  // after the load check's power-up and epoch
        kinds.emplace_back(entries[i].kind, entries[i].value);
    return kinds;
}

// Each row sets the balances, tries one transfer and checks both the answer and the credit left.
// For a refusal the settings, credit and log regions are compared byte by byte as well, so a gate
// that refuses only after writing something is caught.
TEST(MemoryTransfer, EveryGate) {
    struct Row {
        const char* what;
        Balances before;
        // Signed 64-bit amounts, so that a row can hold -1 and 0x100000000, which 32 bits could
        // not carry to the gate.
        int64_t in, out;
        F from;
        bool done;
        uint32_t credit;  // afterwards
    };
    // The limits are hit exactly: 0x6FFFFFFF + 0x90000001 is 0x100000000, one more than 32 bits
    // hold. Taking 31 from a credit of 30 is refused, while taking 30 leaves 0. With a bonus held,
    // coin and key are refused but bet and win pass. A bonus goes out only as the whole credit, so
    // 30 of 30 passes and 10 of 30 does not.
    const Row rows[] = {
        {"bank is always refused", {100}, 10, 0, F::Bank, false, 100},
        {"a source above 18", {100}, 10, 0, static_cast<F>(19), false, 100},
        {"amount below 0", {100}, -1, 0, F::Key, false, 100},
        {"amount beyond 32 bits", {100}, 0x100000000ll, 0, F::Key, false, 100},
        {"out beyond 32 bits", {100}, 0, 0x100000000ll, F::Key, false, 100},
        {"new credit beyond 32 bits", {0x6FFFFFFF}, 0x90000001ll, 0, F::Win, false, 0x6FFFFFFF},
        {"win in", {100}, 10, 0, F::Win, true, 110},
        {"win out: in only", {100}, 0, 10, F::Win, false, 100},
        {"coin out: in only", {100}, 0, 10, F::CoinA, false, 100},
        {"bill in", {100}, 10, 0, F::Bill, true, 110},
        {"bet out", {100}, 0, 10, F::Bet, true, 90},
        {"bet in", {100}, 10, 0, F::Bet, false, 100},
        {"hopper in", {100}, 10, 0, F::Hopper, false, 100},
        {"print_ticket in", {100}, 10, 0, F::PrintTicket, false, 100},
        {"key out beyond the credit", {30}, 0, 31, F::Key, false, 30},
        {"key out of all of it", {30}, 0, 30, F::Key, true, 0},
        {"server in and out", {30}, 5, 10, F::Server, true, 25},
        {"the empty transfer", {30}, 0, 0, F::Empty, true, 30},
        {"restriction: key", {30, 0, 1}, 10, 0, F::Key, false, 30},
        {"restriction: computer", {30, 0, 1}, 10, 0, F::Computer, false, 30},
        {"restriction: jackpot", {30, 0, 1}, 10, 0, F::Jackpot, false, 30},
        {"restriction: bonus", {0, 0, 1}, 10, 0, F::Bonus, false, 0},
        {"restriction: coin", {30, 0, 1}, 10, 0, F::CoinA, true, 40},
        {"bonus held: coin", {30, 20}, 50, 0, F::CoinA, false, 30},
        {"bonus held: key", {30, 20}, 0, 5, F::Key, false, 30},
        {"bonus held: bet", {30, 20}, 0, 5, F::Bet, true, 25},
        {"bonus held: win", {30, 20}, 5, 0, F::Win, true, 35},
        {"bonus in at credit 0", {0, 0}, 40, 0, F::Bonus, true, 40},
        {"bonus in over credit without bonus", {10, 0}, 40, 0, F::Bonus, false, 10},
        {"bonus in over a bonus", {10, 5}, 40, 0, F::Bonus, true, 50},
        {"bonus out of all the credit", {30, 20}, 0, 30, F::Bonus, true, 0},
        {"bonus out of part of it", {30, 20}, 0, 10, F::Bonus, false, 30},
        {"bonus out without a bonus", {30, 0}, 0, 30, F::Bonus, false, 30},
    };
    for (const Row& row : rows) {
        // A new memory for each row, since meters, events and balances left by one transfer would
        // change what the next row meets.
        FreshMemory m;
        setBalances(*m, row.before);
        // Copied after the balances are set and before the transfer, so any difference found later
        // comes from the transfer itself. The comparison stops at each region's sum(), which
        // leaves the checksum bytes out.
        const std::vector<uint8_t> before(m->image(), m->image() + kImageSize);
        EXPECT_EQ(m->transfer(row.in, row.out, row.from), row.done) << row.what;
        EXPECT_EQ(m->getCredit(), row.credit) << row.what;
        // A refusal changes no figure (the release still refreshes the checksums).
        if (!row.done)
            for (const Region& r : {kSettings, kCredit, kLog})
                EXPECT_TRUE(std::equal(before.begin() + r.offset, before.begin() + r.sum(), m->image() + r.offset))
                    << row.what;
    }
}

// The ceiling itself is a permitted credit: from one below it a coin of 1 is taken, and at it the
// next 1 is refused. canCreditInc must give the same answer as incCredit without booking anything.
TEST(MemoryTransfer, CreditCeiling) {
    FreshMemory m;
    memory_test::setU32(*m, kCredit, credit::kCredit, XMemory::kCreditCeiling);
    EXPECT_FALSE(m->incCredit(1, F::CoinA));
    EXPECT_FALSE(m->canCreditInc(1, F::CoinA));
    memory_test::setU32(*m, kCredit, credit::kCredit, XMemory::kCreditCeiling - 1);
    EXPECT_TRUE(m->canCreditInc(1, F::CoinA));
    EXPECT_EQ(m->getCredit(), XMemory::kCreditCeiling - 1);  // asking changes nothing
    EXPECT_TRUE(m->incCredit(1, F::CoinA));
    EXPECT_EQ(m->getCredit(), XMemory::kCreditCeiling);
    // The 1ll makes the sum 64 bits wide, so the value reaches setCredit as ceiling plus one
    // instead of being cut down on the way.
    EXPECT_FALSE(m->setCredit(XMemory::kCreditCeiling + 1ll, F::Key));
    EXPECT_FALSE(m->incCredit(-1, F::CoinA));  // never taken as 4294967295
}

// A hopper pay-out of 100 from 250 must show up in the credit, both meter blocks, the lifetime
// total, the amount left for the out-meter and the event log, all from one call.
TEST(MemoryTransfer, HopperOutFeedsBothBlocksAndTheTotals) {
    FreshMemory m;
    memory_test::setU32(*m, kCredit, credit::kCredit, 250);
    // Starts above 0 so that the 0 expected at the end proves the pay-out ended the insurance.
    memory_test::setU32(*m, kCredit, credit::kInsurance, 7);
    // Coins cannot go out. The event list at the end holds the hopper's entry alone, which also
    // shows that this refusal logged nothing.
    EXPECT_FALSE(m->decCredit(10, F::CoinA));
    ASSERT_TRUE(m->decCredit(100, F::Hopper));
    EXPECT_EQ(m->getCredit(), 150u);
    for (auto figure : {admin, owner}) {
        EXPECT_EQ(figure(*m, block::kHopperOut), 100u);
        // The number of bookings lies 4 bytes after the amount: one pay-out of 100 gives 100 and
        // then 1.
        EXPECT_EQ(figure(*m, block::kHopperOut + 4), 1u);
    }
    EXPECT_EQ(memory_test::u32(*m, kCredit, credit::kMeterLeftOut), 100u);
    EXPECT_EQ(memory_test::u32(*m, kCredit, credit::kEepromOut), 100u);
    EXPECT_EQ(m->getInsurance(), 0u);
    EXPECT_EQ(eventsAfterStart(*m), (std::vector<std::pair<int, int64_t>>{{4, 100}}));
}

// One booking of 40 per source and direction, each on a fresh memory. A new source needs a row
// here with its block figure, its event kind and whether it enters the lifetime totals.
TEST(MemoryTransfer, SourcesFeedTheirFigures) {
    struct Row {
        F from;
        int64_t in, out;
        size_t blockFigure;  // in both blocks
        // True when the field 4 bytes after the amount is checked for a count of 1. False only
        // leaves that field unchecked: the bill row is false, yet the meter report gives
        // bill_accept a count.
        bool counted;
        int event;
        // Also decides whether the amount left for the mechanical meter must grow. Jackpot and
        // insurance feed their block figure and log an event but leave both totals at 0.
        bool lifetime;  // eeprom_in or eeprom_out
    };
    const Row rows[] = {
        {F::Key, 40, 0, block::kHandIn, false, 2, true},
        {F::Key, 0, 40, block::kHandOut, false, 1, true},
        {F::CoinA, 40, 0, block::kCoinA, true, 5, true},
        {F::CoinB, 40, 0, block::kCoinB, true, 6, true},
        {F::CoinC, 40, 0, block::kCoinC, true, 34, true},
        {F::CoinD, 40, 0, block::kCoinD, true, 35, true},
        {F::Computer, 40, 0, block::kRemoteIn, false, 7, true},
        {F::Computer, 0, 40, block::kRemoteOut, false, 9, true},
        {F::BillTicket, 40, 0, block::kTicketAccept, true, 46, true},
        {F::PrintTicket, 0, 40, block::kTicketOut, true, 47, true},
        {F::Bill, 40, 0, block::kBillAccept, false, 36, true},
        {F::Jackpot, 40, 0, block::kJackpotIn, false, 8, false},
        {F::Insurance, 40, 0, block::kInsuranceIn, false, 64, false},
    };
    for (const Row& row : rows) {
        FreshMemory m;
        // A credit of 100 covers the rows that take 40 out, which would otherwise be refused for
        // lack of credit.
        memory_test::setU32(*m, kCredit, credit::kCredit, 100);
        ASSERT_TRUE(m->transfer(row.in, row.out, row.from)) << int(row.from);
        // Every row has one direction at 0, so the sum is the amount moved: 0 + 40 is 40.
        const uint32_t amount = static_cast<uint32_t>(row.in + row.out);
        EXPECT_EQ(admin(*m, row.blockFigure), amount) << int(row.from);
        EXPECT_EQ(owner(*m, row.blockFigure), amount) << int(row.from);
        if (row.counted)
            EXPECT_EQ(admin(*m, row.blockFigure + 4), 1u) << int(row.from);
        EXPECT_EQ(eventsAfterStart(*m).front(), (std::pair<int, int64_t>{row.event, amount})) << int(row.from);
        // The row's direction picks the total and the left-over meter to look at; a row that goes
        // in is not checked against the out figures.
        const size_t total = row.in ? credit::kEepromIn : credit::kEepromOut;
        EXPECT_EQ(memory_test::u32(*m, kCredit, total), row.lifetime ? amount : 0u) << int(row.from);
        const size_t left = row.in ? credit::kMeterLeftIn : credit::kMeterLeftOut;
        EXPECT_EQ(memory_test::u32(*m, kCredit, left), row.lifetime ? amount : 0u) << int(row.from);
    }
}

// These sources change the credit without an event and without a single byte in either meter
// block. Bet and win still have their own left-over figures, each of which must take only its own
// source.
TEST(MemoryTransfer, UnmeteredSourcesTouchNoMoneyMeter) {
    for (F from : {F::Server, F::Login, F::Empty, F::Win, F::Bet}) {
        FreshMemory m;
        memory_test::setU32(*m, kCredit, credit::kCredit, 100);
        // Bet is refused as a credit-in and win as a credit-out, so the direction has to follow
        // the source for the transfer to pass.
        const bool out = from == F::Bet || from == F::Server;
        ASSERT_TRUE(m->transfer(out ? 0 : 10, out ? 10 : 0, from));
        EXPECT_TRUE(eventsAfterStart(*m).empty()) << int(from);
        // The admin and owner blocks lie next to each other, so one range of two block lengths
        // from the admin block covers both.
        EXPECT_TRUE(std::all_of(m->image() + kCredit.at(credit::kAdminBlock),
                                m->image() + kCredit.at(credit::kAdminBlock + 2 * credit::kBlockBytes),
                                [](uint8_t b) { return b == 0; }))
            << int(from);
        EXPECT_EQ(memory_test::u32(*m, kCredit, credit::kMeterLeftBet), from == F::Bet ? 10u : 0u);
        EXPECT_EQ(memory_test::u32(*m, kCredit, credit::kMeterLeftWin), from == F::Win ? 10u : 0u);
    }
}

// A jackpot has a lifetime figure of its own and stays out of the general one, so 500 appears in
// kJackpotIn while kEepromIn remains 0.
TEST(MemoryTransfer, JackpotGoesToTheLifetimeJackpotAndItsLog) {
    FreshMemory m;
    ASSERT_TRUE(m->incCredit(500, F::Jackpot));
    EXPECT_EQ(memory_test::u32(*m, kCredit, credit::kJackpotIn), 500u);
    EXPECT_EQ(memory_test::u32(*m, kCredit, credit::kEepromIn), 0u);
    EXPECT_EQ(memory_test::u16(*m, kLog, log::kJackpotCount), 1);
    // A jackpot log entry is the time followed by the amount 4 bytes later; the time is checked
    // below against the memory's own clock.
    EXPECT_EQ(memory_test::u32(*m, kLog, log::kJackpots + 4), 500u);
    EXPECT_EQ(memory_test::u32(*m, kLog, log::kJackpots), m->timeNow());
}

// Paying out a credit of 30 that includes a bonus of 20 books 20 as bonus out and the other 10 as
// lost. Two events follow in that order, kind 12 with 20 and kind 13 with 10.
TEST(MemoryTransfer, BonusOutSplitsPaidAndLost) {
    FreshMemory m;
    setBalances(*m, {30, 20, 0});
    ASSERT_TRUE(m->decCredit(30, F::Bonus));
    EXPECT_EQ(m->getCredit(), 0u);
    EXPECT_EQ(m->getBonus(), 0u);
    EXPECT_EQ(admin(*m, block::kBonusOut), 20u);
    EXPECT_EQ(admin(*m, block::kBonusOutLose), 10u);
    EXPECT_EQ(eventsAfterStart(*m), (std::vector<std::pair<int, int64_t>>{{12, 20}, {13, 10}}));
}

// The first bonus of 40 on an empty credit makes credit and bonus equal, and it counts as money in
// for the block, the lifetime total and the left-over in-meter.
TEST(MemoryTransfer, BonusInNeverExceedsTheCredit) {
    FreshMemory m;
    ASSERT_TRUE(m->incCredit(40, F::Bonus));
    EXPECT_EQ(m->getCredit(), 40u);
    EXPECT_EQ(m->getBonus(), 40u);
    EXPECT_EQ(admin(*m, block::kBonusIn), 40u);
    EXPECT_EQ(memory_test::u32(*m, kCredit, credit::kMeterLeftIn), 40u);
    EXPECT_EQ(memory_test::u32(*m, kCredit, credit::kEepromIn), 40u);
    // The bet brings the credit to 25 and the next bonus to 35. The two bonuses add up to 50, so
    // without the cap the bonus would be larger than the credit it is part of.
    ASSERT_TRUE(m->decCredit(15, F::Bet));
    ASSERT_TRUE(m->incCredit(10, F::Bonus));  // the bonus is capped at the credit of 35
    EXPECT_EQ(m->getBonus(), 35u);
}

// Insurance is a percentage of each credit-in that reaches the minimum. Play leaves the balance
// alone, while a key pay-out sets it back to 0.
TEST(MemoryTransfer, InsuranceAccruesFromTheMinimumAndEndsWithAPayOut) {
    FreshMemory m;
    m->image()[kSettings.at(settings::kInsuranceRate)] = 10;
    memory_test::setU32(*m, kSettings, settings::kInsuranceMinimum, 100);
    // One below the minimum of 100 earns nothing, and the amount is not saved up for later: the
    // next credit-in of 250 earns 250 * 10 / 100 = 25, not a share of 349.
    ASSERT_TRUE(m->incCredit(99, F::Bill));
    EXPECT_EQ(m->getInsurance(), 0u);
    ASSERT_TRUE(m->incCredit(250, F::Bill));
    EXPECT_EQ(m->getInsurance(), 25u);
    // A bet lowers the credit but pays nobody, so the 25 must survive it; the key out of the same
    // size two lines on must not leave it.
    ASSERT_TRUE(m->decCredit(5, F::Bet));
    EXPECT_EQ(m->getInsurance(), 25u);
    ASSERT_TRUE(m->decCredit(5, F::Key));
    EXPECT_EQ(m->getInsurance(), 0u);
}

// 0x60000000 * 10 is 16106127360, and a hundredth of it is 161061273. Cut to 32 bits before the
// division, the product would give 32212254 instead, so the multiplication has to be done in a
// wider type.
TEST(MemoryTransfer, InsuranceProductDoesNotWrap) {
    FreshMemory m;
    m->image()[kSettings.at(settings::kInsuranceRate)] = 10;
    ASSERT_TRUE(m->incCredit(0x60000000, F::Key));
    // 0x60000000 * 10 is beyond 32 bits.
    EXPECT_EQ(m->getInsurance(), static_cast<uint32_t>(0x60000000ull * 10 / 100));
}

// The insurance balance is money: what a credit-in would earn beyond 32 bits
// refuses the credit-in, and every figure stays as it was.
TEST(MemoryTransfer, InsuranceThatWouldGoBeyond32BitsRefusesTheCreditIn) {
    struct Row {
        const char* what;
        uint8_t rate;
        uint32_t insuranceBefore;
        int64_t in;
        bool done;
        uint32_t insuranceAfter;
    };
    // 255 percent of 0x6FFFFFFF is 4791572887, above the 32-bit limit of 4294967295. On a balance
    // of 0xFFFFFFF0 an earning of 17 goes over, while 15 lands on 0xFFFFFFFF and is taken. 200
    // percent of 0x6FFFFFFF is 0xDFFFFFFE, which still fits.
    const Row rows[] = {
        {"earns beyond 32 bits at once", 255, 0, 0x6FFFFFFF, false, 0},
        {"earns onto a balance near the top", 10, 0xFFFFFFF0u, 170, false, 0xFFFFFFF0u},
        {"earns up to the top exactly", 10, 0xFFFFFFF0u, 150, true, 0xFFFFFFFFu},
        {"earns a large sum that fits", 200, 0, 0x6FFFFFFF, true, 0xDFFFFFFEu},
    };
    for (const Row& row : rows) {
        FreshMemory m;
        m->image()[kSettings.at(settings::kInsuranceRate)] = row.rate;
        memory_test::setU32(*m, kCredit, credit::kInsurance, row.insuranceBefore);
        // Counted before the booking because the memory's start has logged events already; a
        // booking taken adds one and a refusal none.
        const size_t events = m->eventLog().size();
        EXPECT_EQ(m->incCredit(row.in, F::Key), row.done) << row.what;
        EXPECT_EQ(m->getInsurance(), row.insuranceAfter) << row.what;
        // The credit starts at 0, so after a booking it equals the amount put in, and so does the
        // hand-in figure.
        EXPECT_EQ(m->getCredit(), row.done ? static_cast<uint32_t>(row.in) : 0u) << row.what;
        EXPECT_EQ(admin(*m, block::kHandIn), row.done ? static_cast<uint32_t>(row.in) : 0u) << row.what;
        EXPECT_EQ(m->eventLog().size(), events + (row.done ? 1 : 0)) << row.what;
    }
}

// setCredit books only the step from the old credit to the new one: 0 to 100 is 100 in, and 100 to
// 60 is 40 out, not 60 in.
TEST(MemoryTransfer, SetCreditMovesTheDifference) {
    FreshMemory m;
    ASSERT_TRUE(m->setCredit(100, F::Key));
    EXPECT_EQ(admin(*m, block::kHandIn), 100u);
    ASSERT_TRUE(m->setCredit(60, F::Key));
    EXPECT_EQ(admin(*m, block::kHandOut), 40u);
    const size_t events = m->eventLog().size();
    // A difference of 0 succeeds but logs nothing, so setting the same credit repeatedly does not
    // fill the event ring.
    EXPECT_TRUE(m->setCredit(60, F::Key));
    EXPECT_EQ(m->eventLog().size(), events);
    EXPECT_EQ(m->getCredit(), 60u);
}

// The credit is 10 + 20 + 30 + 40 + 50 - 5 - 6 = 139, but total_in is 100, since coin C's 50 is in
// no reported figure. total_out is 5 + 6 = 11.
TEST(MemoryMeters, ReportOfABlock) {
    FreshMemory m;
    ASSERT_TRUE(m->incCredit(10, F::Key));
    ASSERT_TRUE(m->incCredit(20, F::CoinA));
    ASSERT_TRUE(m->incCredit(30, F::Bill));
    ASSERT_TRUE(m->incCredit(40, F::BillTicket));
    ASSERT_TRUE(m->incCredit(50, F::CoinC));  // counted, never reported
    ASSERT_TRUE(m->decCredit(5, F::Hopper));
    ASSERT_TRUE(m->decCredit(6, F::PrintTicket));
    struct Row {
        const char* name;
        uint32_t value;
        // Empty means the entry reports no count at all, which differs from a count of 0: coin_b
        // has 0, ticket_out has none.
        std::optional<uint32_t> count;
    };
    // Names and order are both fixed by this table, as the entries are compared by position.
    // Adding or moving one also shifts clear_count, which the tests find at index 25.
    const Row rows[] = {
        {"credit", 139, {}},      {"bank", 0, {}},          {"bonus", 0, {}},          {"insurance", 0, {}},
        {"hand_in", 10, {}},      {"coin_a", 20, 1},        {"coin_b", 0, 0},          {"bill_accept", 30, 1},
        {"ticket_accept", 40, 1}, {"remote_in", 0, {}},     {"bonus_in", 0, {}},       {"total_in", 100, {}},
        {"jackpot_in", 0, {}},    {"coins_dropped", 0, 0},  {"insurance_in", 0, {}},   {"internet_in", 0, {}},
        {"hand_out", 0, {}},      {"hopper_out", 5, 1},     {"ticket_out", 6, {}},     {"remote_out", 0, {}},
        {"bonus_out", 0, {}},     {"bonus_out_lose", 0, {}}, {"total_out", 11, {}},    {"jackpot_out", 0, {}},
        {"start_credit", 0, {}},  {"clear_count", 0, {}},   {"last_total_in", 0, {}},  {"last_total_out", 0, {}},
    };
    // Bookings feed both blocks alike and neither has been cleared, so the same table holds for
    // both.
    for (MeterBlock which : {MeterBlock::Admin, MeterBlock::Owner}) {
        const auto report = m->meterReport(which);
        // Stops the test on a different length, since the loop below uses the report's index on
        // the rows.
        ASSERT_EQ(report.size(), std::size(rows));
        for (size_t i = 0; i < report.size(); ++i) {
            EXPECT_STREQ(report[i].name, rows[i].name);
            EXPECT_EQ(report[i].value, rows[i].value) << rows[i].name;
            EXPECT_EQ(report[i].count, rows[i].count) << rows[i].name;
        }
        // A block never cleared reports the time base as its clear time.
        EXPECT_EQ(report[25].unixTime, std::optional<int64_t>(1175006288));
    }
}

// After 70 in and 20 out, the clear moves these totals to last_total_in and last_total_out, counts
// itself and zeroes the rest of the block. The credit of 50 is not a block figure and stays, and
// start_credit remains 0.
TEST(MemoryMeters, AdminClearKeepsTheTotalsAndLeavesTheOwnerBlock) {
    FreshMemory m;
    ASSERT_TRUE(m->incCredit(70, F::CoinA));
    ASSERT_TRUE(m->decCredit(20, F::Hopper));
    m->image()[kCredit.at(credit::kAdminBlock + 130)] = 9;  // reserved: kept
    // Moves the clock on from the bookings, so the clear time checked below can only come from the
    // clear itself.
    m.clocks.advance(100);
    m->clearAdminMeters();
    const auto report = m->meterReport(MeterBlock::Admin);
    for (const MeterEntry& e : report) {
        const std::string name = e.name;
        if (name == "credit")
            EXPECT_EQ(e.value, 50u);
        else if (name == "clear_count")
            EXPECT_EQ(e.value, 1u);
        else if (name == "last_total_in")
            EXPECT_EQ(e.value, 70u);
        else if (name == "last_total_out")
            EXPECT_EQ(e.value, 20u);
        else
            EXPECT_EQ(e.value, 0u) << name;
    }
    EXPECT_EQ(report[25].unixTime, std::optional<int64_t>(m.clocks.unix));
    EXPECT_EQ(m->image()[kCredit.at(credit::kAdminBlock + 130)], 9);
    EXPECT_EQ(owner(*m, block::kCoinA), 70u);
    // Looks at the last entry because the coin and the hopper logged theirs first; a clear is kind
    // 15 with the value 1.
    EXPECT_EQ(eventsAfterStart(*m).back(), (std::pair<int, int64_t>{15, 1}));
}

// The same bookings seen through two queries: the lifetime totals with the amounts left for the
// meters, and the counters, where index 1 holds the in-amount and index 2 the out-amount.
TEST(MemoryMeters, LifetimeAndCounters) {
    FreshMemory m;
    ASSERT_TRUE(m->incCredit(70, F::CoinA));
    ASSERT_TRUE(m->decCredit(20, F::Hopper));
    const LifetimeMeters meters = m->lifetimeMeters();
    EXPECT_EQ(meters.eepromIn, 70u);
    EXPECT_EQ(meters.eepromOut, 20u);
    EXPECT_EQ(meters.meterLeftIn, 70u);
    EXPECT_EQ(meters.meterLeftOut, 20u);
    const auto counters = m->counters();
    EXPECT_EQ(counters[0], 0u);
    EXPECT_EQ(counters[1], 70u);  // the in-meter's pulses
    EXPECT_EQ(counters[2], 20u);
}

TEST(MemoryIdentity, TextChangesDropTheKioskState) {
    FreshMemory m;
    // Both values are planted so that finding 0 after the new text proves they were cleared, not
    // merely never set.
    memory_test::setU32(*m, kSettings, settings::kVltKey, 0x12345678);
    memory_test::setU32(*m, kCredit, credit::kVltRecord + 1, 99);
    ASSERT_TRUE(m->setIdentityText("cabinet-7"));
    EXPECT_EQ(m->getIdentityText(), "cabinet-7");
    EXPECT_EQ(memory_test::u32(*m, kSettings, settings::kVltKey), 0u);
    EXPECT_EQ(memory_test::u32(*m, kCredit, credit::kVltRecord + 1), 0u);
    EXPECT_EQ(eventsAfterStart(*m), (std::vector<std::pair<int, int64_t>>{{65, 1}}));

    EXPECT_TRUE(m->setIdentityText("cabinet-7"));  // the same text: nothing
    EXPECT_EQ(eventsAfterStart(*m).size(), 1u);
    EXPECT_FALSE(m->setIdentityText(std::string(19, 'x')));  // refused, the old text kept
    EXPECT_EQ(m->getIdentityText(), "cabinet-7");
    // The field is 18 bytes long. A full text leaves no room for a zero, so reading it back has to
    // stop at the field's length, and writing a terminator would damage the setting behind it.
    ASSERT_TRUE(m->setIdentityText(std::string(18, 'y')));  // fills the field, no terminator
    EXPECT_EQ(m->getIdentityText(), std::string(18, 'y'));
    EXPECT_EQ(memory_test::u16(*m, kSettings, settings::kIdentity + 18), 100);  // the next setting
}

}  // namespace
