// The meter report of a block, the admin clear, and the other figures
// scripts read.
#include <cstring>

#include "board/memory/event_kinds.h"
#include "board/memory/x_memory.h"
#include "board/memory/x_memory_lock.h"

namespace board {
namespace {

using namespace layout;

// Reads one meter block straight from the image, by offsets within the block. It keeps a pointer
// and no copy, so the caller holds the lock, and a later write to the image shows in the next
// read.
class BlockReader {
public:
    BlockReader(const uint8_t* image, size_t block) : _image(image), _block(kCredit.at(block)) {}
    uint32_t operator()(size_t at) const { return get<uint32_t>(_image, _block + at); }
    uint16_t u16(size_t at) const { return get<uint16_t>(_image, _block + at); }

    // All sums wrap at 32 bits, as the meters themselves do.
    uint32_t totalIn() const {
        // Jackpot, insurance and internet amounts are not part of this sum; the report lists them
        // by themselves.
        const BlockReader& m = *this;
        return m(block::kHandIn) + m(block::kCoinA) + m(block::kCoinB) + m(block::kRemoteIn) + m(block::kBonusIn) +
               m(block::kBillAccept) + m(block::kTicketAccept);
    }
    uint32_t totalOut() const {
        const BlockReader& m = *this;
        return m(block::kHopperOut) + m(block::kHandOut) + m(block::kRemoteOut) + m(block::kBonusOut) +
               m(block::kBonusOutLose) + m(block::kTicketOut);
    }

private:
    const uint8_t* _image;
    size_t _block;
};

size_t blockOffset(MeterBlock block) {
    // Any value other than Admin selects the owner block.
    return block == MeterBlock::Admin ? credit::kAdminBlock : credit::kOwnerBlock;
}

}  // namespace

// Builds the whole report under one hold, so that its figures belong to the same moment. The hold
// is a plain one on the mutex, since nothing is written and there is nothing to commit.
std::vector<MeterEntry> XMemory::meterReport(MeterBlock which) const {
    std::lock_guard hold(_mutex);
    const uint8_t* image = _image.data();
    const BlockReader m(image, blockOffset(which));
    // Balances lie outside the blocks, so both reports show the same four.
    auto balance = [image](size_t at) { return get<uint32_t>(image, kCredit.at(at)); };
    auto amount = [&m](const char* name, size_t at) { return MeterEntry{name, m(at), std::nullopt, std::nullopt}; };
    // A counted meter keeps its count in the word right after its amount.
    auto counted = [&m](const char* name, size_t at) { return MeterEntry{name, m(at), m(at + 4), std::nullopt}; };
    uint32_t bills = 0;
    // Bills are counted in nine words, one after another, rather than beside the amount; their sum
    // is the count of bill_accept.
    for (size_t i = 0; i < 9; ++i)
        bills += m(block::kBillCounts + 4 * i);
    return {
        {"credit", balance(credit::kCredit), std::nullopt, std::nullopt},
        {"bank", balance(credit::kBank), std::nullopt, std::nullopt},
        {"bonus", balance(credit::kBonus), std::nullopt, std::nullopt},
        {"insurance", balance(credit::kInsurance), std::nullopt, std::nullopt},
        amount("hand_in", block::kHandIn),
        counted("coin_a", block::kCoinA),
        counted("coin_b", block::kCoinB),
        {"bill_accept", m(block::kBillAccept), bills, std::nullopt},
        counted("ticket_accept", block::kTicketAccept),
        amount("remote_in", block::kRemoteIn),
        amount("bonus_in", block::kBonusIn),
        {"total_in", m.totalIn(), std::nullopt, std::nullopt},
        amount("jackpot_in", block::kJackpotIn),
        counted("coins_dropped", block::kCoinsDropped),
        amount("insurance_in", block::kInsuranceIn),
        amount("internet_in", block::kInternetIn),
        amount("hand_out", block::kHandOut),
        counted("hopper_out", block::kHopperOut),
        amount("ticket_out", block::kTicketOut),
        amount("remote_out", block::kRemoteOut),
        amount("bonus_out", block::kBonusOut),
        amount("bonus_out_lose", block::kBonusOutLose),
        {"total_out", m.totalOut(), std::nullopt, std::nullopt},
        amount("jackpot_out", block::kJackpotOut),
        amount("start_credit", block::kStartCredit),
        {"clear_count", m.u16(block::kClearCount), std::nullopt, toUnixTime(m(block::kClearTime))},
        amount("last_total_in", block::kLastTotalIn),
        amount("last_total_out", block::kLastTotalOut),
    };
}

void XMemory::clearAdminMeters() {
    XMemoryLock hold(*this, true);
    if (refusedBeforeAcceptance())
        return;
    uint8_t* image = _image.data();
    const BlockReader m(image, credit::kAdminBlock);
    // Summed before the first write, as m reads the live image and would see the cleared bytes
    // afterwards.
    const uint32_t totalIn = m.totalIn(), totalOut = m.totalOut();
    const size_t at = kCredit.at(credit::kAdminBlock);
    put<uint32_t>(image, at + block::kClearTime, timeNow());
    put<uint16_t>(image, at + block::kClearCount, static_cast<uint16_t>(m.u16(block::kClearCount) + 1));
    put<uint32_t>(image, at + block::kLastTotalIn, totalIn);
    put<uint32_t>(image, at + block::kLastTotalOut, totalOut);
    // The two fills cover bytes 0 to 127 and 150 to 173 of the block; bytes 128 to 149 keep their
    // contents. A field added to the block must fall on the right side of these fixed bounds.
    std::memset(image + at, 0, 128);
    std::memset(image + at + 150, 0, 24);
    // The call takes the lock again inside this hold. Two clears within a minute, with no other
    // event between them, share one entry of value 2.
    logEvent(event::kAdminMetersCleared, 1);
}

LifetimeMeters XMemory::lifetimeMeters() {
    XMemoryLock hold(*this, true);
    auto figure = [this](size_t at) { return get<uint32_t>(_image.data(), kCredit.at(at)); };
    return {figure(credit::kEepromIn),  figure(credit::kEepromOut),    figure(credit::kJackpotIn),
            figure(credit::kJackpotOut), figure(credit::kMeterLeftIn), figure(credit::kMeterLeftOut)};
}

std::array<uint32_t, credit::kCounterCount> XMemory::counters() {
    // A hold that commits nothing: the loop only copies, and the values belong to one moment.
    XMemoryLock hold(*this, false);
    std::array<uint32_t, credit::kCounterCount> values{};
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = get<uint32_t>(_image.data(), kCredit.at(credit::kCounters + 4 * i));
    return values;
}

}  // namespace board
