// The one transaction every movement of money goes through, and the
// operations built on it.
#include <algorithm>
#include <cstring>
#include <optional>

#include "board/memory/event_kinds.h"
#include "board/memory/x_memory.h"
#include "board/memory/x_memory_lock.h"

namespace board {
namespace {

using namespace layout;
using F = TCreditFrom;

// Held as a signed 64-bit value so that it compares correctly with int64 amounts, sums and
// differences; 0xFFFFFFFF is 4294967295, the largest figure a uint32 of the image can hold.
constexpr int64_t kMaxAmount = 0xFFFFFFFF;

// A negative amount is refused here rather than turned into a huge unsigned one, so the casts to
// uint32 in transfer lose nothing.
bool representable(int64_t amount) { return amount >= 0 && amount <= kMaxAmount; }

// Sets of sources, one bit per source.
constexpr uint32_t bit(F from) { return 1u << static_cast<uint8_t>(from); }
// Sources that can only pay in: creditAfter refuses them any pay-out. The opposite group, which
// can only pay out, is named in the last line of sourceAllowed.
constexpr uint32_t kInOnly = bit(F::Win) | bit(F::Insurance) | bit(F::CoinA) | bit(F::CoinB) | bit(F::CoinC) |
                             bit(F::CoinD) | bit(F::Bill) | bit(F::BillTicket);
// Win, Jackpot, Bonus and Insurance itself bring credit but earn no insurance.
constexpr uint32_t kEarnsInsurance = bit(F::Key) | bit(F::CoinA) | bit(F::CoinB) | bit(F::Computer) | bit(F::CoinC) |
                                     bit(F::CoinD) | bit(F::Bill) | bit(F::BillTicket);
// Sources that go through meterMoneyIn and meterMoneyOut. Win, Bet and Insurance are left out
// because transfer and bookInsurance book them on their own figures; adding one here would meter
// it in the money totals as well.
constexpr uint32_t kMoneyMetered = bit(F::Key) | bit(F::CoinA) | bit(F::CoinB) | bit(F::Hopper) | bit(F::Computer) |
                                   bit(F::Jackpot) | bit(F::Bonus) | bit(F::CoinC) | bit(F::CoinD) | bit(F::Bill) |
                                   bit(F::BillTicket) | bit(F::PrintTicket);
// The shift in bit() is defined only for source values below 32, so transfer checks the range of
// the source before any set is asked.
bool inSet(uint32_t set, F from) { return (set & bit(from)) != 0; }

// A uint32 of the credit region.
class CreditFigures {
public:
    // Works directly on the live image and takes no lock itself: the caller must hold the memory's
    // lock for as long as the object is used.
    explicit CreditFigures(uint8_t* image) : _image(image) {}
    uint32_t get(size_t at) const { return layout::get<uint32_t>(_image, kCredit.at(at)); }
    void set(size_t at, uint32_t value) { layout::put<uint32_t>(_image, kCredit.at(at), value); }
    // Unsigned addition: a meter that passes 4294967295 goes on from 0, whereas the credit and
    // insurance balances are range-checked before they are set.
    void add(size_t at, uint32_t value) { set(at, get(at) + value); }
    // Both meter blocks take every metered figure.
    void addBlocks(size_t inBlock, uint32_t value) {
        add(credit::kAdminBlock + inBlock, value);
        add(credit::kOwnerBlock + inBlock, value);
    }
    // Only for figures stored as a pair: the amount at inBlock and, in the uint32 right behind it,
    // the number of bookings. On a figure without a count the second step would change its
    // neighbour.
    void addCounted(size_t inBlock, uint32_t value) {
        addBlocks(inBlock, value);
        addBlocks(inBlock + 4, 1);
    }

private:
    uint8_t* _image;
};

// The source gate: whether `from` may move credit at all, given the
// restriction setting and the balances before the transfer.
bool sourceAllowed(F from, uint16_t restriction, uint32_t credit, uint32_t bonus, uint32_t in, uint32_t out) {
    // A bonus may be paid in on an empty credit or on top of a running bonus, and paid out only
    // together with the whole credit. With credit 500 and bonus 200, a pay-out of 500 passes and
    // one of 300 does not.
    if (restriction == 0 && from == F::Bonus)
        return (in > 0 && (credit == 0 || bonus > 0)) || (in == 0 && out > 0 && out == credit && bonus > 0);
    // Reached by Bonus only when the restriction is set, since the test above has settled the
    // other case.
    if (restriction != 0 && (from == F::Key || from == F::Computer || from == F::Jackpot || from == F::Bonus))
        return false;
    // While a bonus balance stands, credit moves only by play; coins, bills, keys and pay-outs
    // wait until the bonus has been paid out.
    if (bonus != 0 && from != F::Win && from != F::Bet)
        return false;
    return in == 0 || (from != F::Bet && from != F::Hopper && from != F::PrintTicket);
}

// The balance test, in 64 bits: the credit after the transfer, or nothing
// when it would fall below zero or go beyond 32 bits (no credit), or when a
// pay-in-only source pays out.
std::optional<uint32_t> creditAfter(F from, uint32_t credit, uint32_t in, uint32_t out) {
    int64_t after;
    if (inSet(kInOnly, from)) {
        if (out != 0)
            return std::nullopt;
        after = int64_t{credit} + in;
    } else {
        // Widening before the addition matters: in 32 bits, credit 4294967295 plus 10 would wrap
        // to 9 and wrongly fail or pass the test.
        if (int64_t{credit} + in < out)
            return std::nullopt;
        after = int64_t{credit} + in - out;
    }
    // Only the upper bound is left to test, as both branches above have already excluded a
    // negative result.
    if (after > kMaxAmount)
        return std::nullopt;
    return static_cast<uint32_t>(after);
}

// Insurance is earned on money paid in at the settings' rate from their
// minimum amount on and lost by every pay-out but a bet: the balance after
// the transfer, or nothing when what it earns would carry the balance beyond
// 32 bits (a balance of money is never wrapped: the transfer is refused).
std::optional<uint32_t> insuranceAfter(const uint8_t* image, F from, uint32_t insurance, uint32_t in, uint32_t out) {
    uint64_t after = insurance;
    if (inSet(kEarnsInsurance, from) && in > 0) {
        const uint8_t rate = image[kSettings.at(settings::kInsuranceRate)];
        const uint32_t minimum = get<uint32_t>(image, kSettings.at(settings::kInsuranceMinimum));
        // The rate is in percent and the division drops the fraction: 250 paid in at rate 5 earns
        // 12. The product is formed in 64 bits, so even the largest amount at rate 255 does not
        // overflow.
        if (in >= minimum && rate != 0)
            after += uint64_t{in} * rate / 100;
    }
    // Comes after the earning step, so a pay-out also clears what the same transfer has just
    // earned.
    if (out > 0 && from != F::Bet)
        after = 0;
    if (after > static_cast<uint64_t>(kMaxAmount))
        return std::nullopt;
    return static_cast<uint32_t>(after);
}

// Sets the insurance balance, and meters and logs insurance paid in as credit.
void bookInsurance(XMemory& memory, CreditFigures& figures, F from, uint32_t in, uint32_t newInsurance) {
    figures.set(credit::kInsurance, newInsurance);
    if (from == F::Insurance) {
        figures.addBlocks(block::kInsuranceIn, in);
        memory.logEvent(event::kInsuranceIn, in);
    }
}

// Meters and logs money paid in from a metered source; `newCredit` is the
// credit after the transfer, `bonus` the bonus balance before it.
void meterMoneyIn(XMemory& memory, CreditFigures& figures, F from, uint32_t in, uint32_t newCredit, uint32_t bonus) {
    // Jackpot money stays out of the general pay-in totals and is added to its own lifetime figure
    // in the switch below.
    if (from != F::Jackpot) {
        figures.add(credit::kMeterLeftIn, in);
        figures.add(credit::kEepromIn, in);
    }
    switch (from) {
    case F::CoinA: figures.addCounted(block::kCoinA, in); memory.logEvent(event::kCoinAIn, in); break;
    case F::CoinB: figures.addCounted(block::kCoinB, in); memory.logEvent(event::kCoinBIn, in); break;
    case F::CoinC: figures.addCounted(block::kCoinC, in); memory.logEvent(event::kCoinCIn, in); break;
    case F::CoinD: figures.addCounted(block::kCoinD, in); memory.logEvent(event::kCoinDIn, in); break;
    case F::Bill: {
        // The limit keeps both the count's place and the event kind within their runs. Index 3
        // adds one to the uint32 at kBillCounts + 12 and logs kBillIn + 3, while the amount goes
        // to one figure shared by the indexes.
        const uint8_t index = std::min<uint8_t>(memory.billIndex(), event::kLastBillIndex);
        figures.addBlocks(block::kBillAccept, in);
        figures.addBlocks(block::kBillCounts + 4 * index, 1);
        memory.logEvent(static_cast<uint8_t>(event::kBillIn + index), in);
        break;
    }
    case F::BillTicket: figures.addCounted(block::kTicketAccept, in); memory.logEvent(event::kBillTicketIn, in); break;
    case F::Key: figures.addBlocks(block::kHandIn, in); memory.logEvent(event::kKeyIn, in); break;
    case F::Computer: figures.addBlocks(block::kRemoteIn, in); memory.logEvent(event::kComputerIn, in); break;
    case F::Jackpot:
        figures.addBlocks(block::kJackpotIn, in);
        figures.add(credit::kJackpotIn, in);
        memory.logEvent(event::kJackpotIn, in);
        memory.logJackpot(in);
        break;
    case F::Bonus:
        // The bonus balance never starts out above the credit it is part of. With bonus 200,
        // credit 150 and 100 paid in, the new credit is 250, so the bonus becomes 250 and not 300.
        figures.set(credit::kBonus, std::min(bonus + in, newCredit));
        figures.addBlocks(block::kBonusIn, in);
        memory.logEvent(event::kBonusIn, in);
        break;
    default: break;
    }
}

// Meters and logs money paid out to a metered source; `bonus` is the bonus
// balance before the transfer.
void meterMoneyOut(XMemory& memory, CreditFigures& figures, F from, uint32_t out, uint32_t bonus) {
    figures.add(credit::kMeterLeftOut, out);
    figures.add(credit::kEepromOut, out);
    switch (from) {
    case F::Hopper: figures.addCounted(block::kHopperOut, out); memory.logEvent(event::kHopperOut, out); break;
    case F::Key: figures.addBlocks(block::kHandOut, out); memory.logEvent(event::kKeyOut, out); break;
    case F::PrintTicket:
        figures.addCounted(block::kTicketOut, out);
        memory.logEvent(event::kPrintTicketOut, out);
        break;
    case F::Computer: figures.addBlocks(block::kRemoteOut, out); memory.logEvent(event::kComputerOut, out); break;
    case F::Bonus: {
        // The gate has made sure that `out` is the whole credit, which is split at the bonus
        // balance: credit 500 with bonus 200 gives 200 paid and 300 lost, credit 150 with bonus
        // 200 gives 150 and 0. The bonus ends either way.
        const uint32_t paid = std::min(out, bonus), lost = out - paid;
        figures.addBlocks(block::kBonusOut, paid);
        figures.addBlocks(block::kBonusOutLose, lost);
        figures.set(credit::kBonus, 0);
        if (paid > 0)
            memory.logEvent(event::kBonusOutPaid, paid);
        if (lost > 0)
            memory.logEvent(event::kBonusOutBeyond, lost);
        break;
    }
    default: break;
    }
}

}  // namespace

// Every refusal comes before the first write, so a refused transfer leaves balances, meters and
// logs as they were. Keep new tests above bookInsurance.
bool XMemory::transfer(int64_t inAmount, int64_t outAmount, TCreditFrom from) {
    if (from == F::Bank || static_cast<uint8_t>(from) > kLastCreditFrom || !representable(inAmount) ||
        !representable(outAmount))
        return false;
    const auto in = static_cast<uint32_t>(inAmount);
    const auto out = static_cast<uint32_t>(outAmount);
    // Taken before the balances are read, so that they cannot change between the tests and the
    // booking. The lock is recursive, which lets incCredit, decCredit and setCredit call in under
    // their own hold.
    XMemoryLock hold(*this, true);
    if (refusedBeforeAcceptance())
        return false;
    uint8_t* image = _image.data();
    CreditFigures figures(image);
    const uint32_t credit = figures.get(credit::kCredit);
    // Read before anything is booked: the metering below needs the bonus as it was before the
    // transfer.
    const uint32_t bonus = figures.get(credit::kBonus);
    const uint16_t restriction = get<uint16_t>(image, kSettings.at(settings::kRestriction));
    if (!sourceAllowed(from, restriction, credit, bonus, in, out))
        return false;
    const std::optional<uint32_t> newCredit = creditAfter(from, credit, in, out);
    if (!newCredit)
        return false;
    const std::optional<uint32_t> newInsurance =
        insuranceAfter(image, from, figures.get(credit::kInsurance), in, out);
    if (!newInsurance)
        return false;

    bookInsurance(*this, figures, from, in, *newInsurance);
    figures.set(credit::kCredit, *newCredit);
    // Stakes and wins are counted only in these two totals, not in the meter blocks.
    if (from == F::Bet)
        figures.add(credit::kMeterLeftBet, out);
    if (from == F::Win)
        figures.add(credit::kMeterLeftWin, in);
    if (inSet(kMoneyMetered, from)) {
        if (in > 0)
            meterMoneyIn(*this, figures, from, in, *newCredit, bonus);
        else
            meterMoneyOut(*this, figures, from, out, bonus);
    }
    // Booking in memory is not yet success: the outermost release can still report that the image
    // could not be stored and was put back.
    return hold.unlock();
}

// The source plays no part in the answer. The ceiling, 1879048191, is stricter than the 32-bit
// limit in transfer, which does not apply it: at credit 1879048000, 191 more is accepted and 192
// is not.
bool XMemory::canCreditInc(int64_t amount, TCreditFrom) {
    if (!representable(amount) || amount > kCreditCeiling)
        return false;
    XMemoryLock hold(*this, false);
    return get<uint32_t>(_image.data(), kCredit.at(credit::kCredit)) + amount <= kCreditCeiling;
}

bool XMemory::incCredit(int64_t amount, TCreditFrom from) {
    // Held across the check and the transfer, so no other thread can raise the credit in between.
    XMemoryLock hold(*this, true);
    if (!canCreditInc(amount, from))
        return false;
    return transfer(amount, 0, from) && hold.unlock();
}

bool XMemory::decCredit(int64_t amount, TCreditFrom from) {
    if (!representable(amount))
        return false;
    XMemoryLock hold(*this, true);
    if (getCredit() < amount)
        return false;
    return transfer(0, amount, from) && hold.unlock();
}

// Books only the difference, so meters and the source rules apply as for any transfer: from 300 to
// 500 pays in 200, from 300 to 100 pays out 200. A source that cannot move credit in the needed
// direction is refused.
bool XMemory::setCredit(int64_t value, TCreditFrom from) {
    if (!representable(value) || value > kCreditCeiling)
        return false;
    XMemoryLock hold(*this, true);
    const int64_t credit = getCredit();
    // An unchanged value is a success that books and logs nothing.
    if (value == credit)
        return hold.unlock();
    const bool done = value > credit ? transfer(value - credit, 0, from) : transfer(0, credit - value, from);
    return done && hold.unlock();
}

uint32_t XMemory::getCredit() {
    XMemoryLock hold(*this, false);
    return get<uint32_t>(_image.data(), kCredit.at(credit::kCredit));
}

uint32_t XMemory::getInsurance() {
    XMemoryLock hold(*this, false);
    return get<uint32_t>(_image.data(), kCredit.at(credit::kInsurance));
}

uint32_t XMemory::getBank() {
    XMemoryLock hold(*this, true);
    return get<uint32_t>(_image.data(), kCredit.at(credit::kBank));
}

uint32_t XMemory::getBonus() {
    XMemoryLock hold(*this, true);
    return get<uint32_t>(_image.data(), kCredit.at(credit::kBonus));
}

}  // namespace board
