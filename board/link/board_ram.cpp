/*
 * Keeps a mirror of the board's RAM and turns accounting images into the enciphered records to
 * send. For a load, storeChunk() fills the mirror with enciphered bytes, then decipherAndPick()
 * makes it plain and chooses the bank to read. That choice, or format(), sets the write bank;
 * until then commit() returns nothing. Each commit that finds a change updates the mirror and
 * swaps the banks, so saves alternate between them.
 */
#include "board/link/board_ram.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "base/block_decipher.h"
#include "base/xtea.h"
#include "board/memory/adler32_from_zero.h"
#include "board/memory/memory_layout.h"

namespace board {
namespace {

constexpr size_t kSumBytes = 4;
constexpr size_t kGenerationAt = 4;
// The counter takes bytes 5 to 8, right behind the generation byte and so unaligned; it is read
// and written bytewise as little-endian.
constexpr size_t kSaveCounterAt = 5;
constexpr int kRecordCycles = 16;
constexpr uint8_t kGenerations = 3;
constexpr size_t kRecordCount = BoardRam::kSize / BoardRam::kRecord;


// Each 8-byte half of a record through one block step.
template <typename Step>
void eachHalf(std::span<uint8_t, 16> r, Step step) {
    for (size_t at = 0; at < BoardRam::kRecord; at += 8) {
        uint32_t a = layout::getLe32(&r[at]), b = layout::getLe32(&r[at + 4]);
        step(a, b);
        layout::putLe32(&r[at], a);
        layout::putLe32(&r[at + 4], b);
    }
}

// The 128-bit key: each word pairs two of the four key words, so that every
// key word reaches both halves of the key schedule.
base::XteaKey xteaKey(const RamKey& key) {
    const auto& w = key.words;
    return {uint32_t(w[0]) | uint32_t(w[1]) << 16, uint32_t(w[2]) | uint32_t(w[3]) << 16,
            uint32_t(w[1]) | uint32_t(w[2]) << 16, uint32_t(w[3]) | uint32_t(w[0]) << 16};
}

// The small constants the mixing step folds in at each position.
constexpr uint8_t kMix[16] = {0, 0, 0, 0, 0x5A, 0, 0x33, 0, 0xA5, 0, 0x0F, 0, 0x69, 0, 0xC3, 0};

}  // namespace

BoardRam::BoardRam() : _plain(kSize, 0) {}

void BoardRam::storeChunk(size_t offset, std::span<const uint8_t> bytes) {
    // Without this test the subtraction below would wrap for an offset past the end.
    if (offset >= kSize)
        return;
    const size_t count = std::min(bytes.size(), kSize - offset);
    std::copy_n(bytes.begin(), count, _plain.begin() + offset);
}

void BoardRam::encipherRecord(std::span<uint8_t, 16> r, uint32_t offset, const RamKey& key) {
    // Serial plus offset goes into the first word, so equal plain records at different offsets
    // encipher differently.
    layout::putLe32(r.data(), layout::getLe32(r.data()) ^ (key.serial + offset));
    // Each byte from the second column on carries the byte four places
    // before it (already mixed), so a change spreads through its row.
    for (size_t i = 4; i < kRecord; ++i)
        r[i] ^= r[i - 4] ^ kMix[i];
    const std::vector<uint32_t> constants = base::xteaConstants(xteaKey(key), kRecordCycles);
    eachHalf(r, [&](uint32_t& a, uint32_t& b) { base::encipherBlock(a, b, constants); });
}

void BoardRam::decipherRecord(std::span<uint8_t, 16> r, uint32_t offset, const RamKey& key) {
    const std::vector<uint32_t> constants = base::xteaConstants(xteaKey(key), kRecordCycles);
    eachHalf(r, [&](uint32_t& a, uint32_t& b) { base::decipherBlock(a, b, constants); });
    // Runs from the last byte down, so the byte four places before is still in its mixed form, as
    // it was when enciphering. The first word is unmasked last because the second column was mixed
    // with its masked bytes.
    for (size_t i = kRecord; i-- > 4;)
        r[i] ^= r[i - 4] ^ kMix[i];
    layout::putLe32(r.data(), layout::getLe32(r.data()) ^ (key.serial + offset));
}

uint32_t BoardRam::bankSum(int bank) const {
    return adler32FromZero({_plain.data() + bank * kBankSize + kSumBytes, kBankSize - kSumBytes});
}

uint32_t BoardRam::storedSum(int bank) const { return layout::getLe32(_plain.data() + bank * kBankSize); }

uint8_t BoardRam::generation(int bank) const { return _plain[bank * kBankSize + kGenerationAt]; }

// The newer bank is one generation ahead, modulo 3: A at 2 and B at 0 makes B newer. Two zeros, as
// after a format, count as B. Other equal pairs and values above 2 give -1 even when the sums
// match. If the newer bank's sum fails, the older bank is used.
int BoardRam::pickBank(uint8_t genA, uint8_t genB, bool sumA, bool sumB) {
    int newer;
    if ((genA == 0 && genB == 1) || (genA == 1 && genB == 2) || (genA == 2 && genB == 0) || (genA == 0 && genB == 0))
        newer = 1;
    else if ((genA == 1 && genB == 0) || (genA == 2 && genB == 1) || (genA == 0 && genB == 2))
        newer = 0;
    else
        return -1;
    const bool sums[2] = {sumA, sumB};
    if (sums[newer])
        return newer;
    if (sums[1 - newer])
        return 1 - newer;
    return -1;
}

std::span<const uint8_t> BoardRam::decipherAndPick(const RamKey& key) {
    // This works in place, so it may run only once per load; a second pass would scramble the
    // plain bytes.
    for (size_t at = 0; at < kSize; at += kRecord)
        decipherRecord(std::span<uint8_t, 16>(_plain.data() + at, kRecord), uint32_t(at), key);
    const int bank = pickBank(generation(0), generation(1), bankSum(0) == storedSum(0), bankSum(1) == storedSum(1));
    if (bank < 0)
        throw std::runtime_error("Bad RAM CRC");
    _writeBank = uint8_t(1 - bank);
    return {_plain.data() + bank * kBankSize + kImageOffset, layout::kImageSize};
}

RamRecordWrite BoardRam::enciphered(size_t offset, const RamKey& key) const {
    RamRecordWrite write{uint16_t(offset), {}};
    std::copy_n(_plain.begin() + offset, kRecord, write.bytes.begin());
    encipherRecord(write.bytes, uint32_t(offset), key);
    return write;
}

std::vector<RamRecordWrite> BoardRam::format(const RamKey& key) {
    std::fill(_plain.begin(), _plain.end(), 0);
    for (int bank = 0; bank < 2; ++bank)
        layout::putLe32(_plain.data() + bank * kBankSize, bankSum(bank));
    // The first commit then gives B generation 1 against A's 0, which pickBank() reads as B newer.
    _writeBank = 1;
    std::vector<RamRecordWrite> writes;
    writes.reserve(kRecordCount);
    for (size_t at = 0; at < kSize; at += kRecord)
        writes.push_back(enciphered(at, key));
    return writes;
}

std::vector<RamRecordWrite> BoardRam::commit(std::span<const uint8_t> image, const RamKey& key) {
    std::vector<RamRecordWrite> writes;
    if (_writeBank == kNoBank)
        return writes;
    const size_t bank = size_t(_writeBank) * kBankSize;
    for (size_t i = 0; i < kImageRecords; ++i) {
        // Zeros fill what the image does not cover: 11,774 bytes leave the last 2 of the 736 * 16
        // = 11,776 at 0.
        uint8_t record[kRecord] = {};
        const size_t from = i * kRecord;
        if (from < image.size())
            std::copy_n(image.begin() + from, std::min(kRecord, image.size() - from), record);
        const size_t at = bank + kImageOffset + from;
        // The comparison is with the write bank, which missed the last save. A record changed by
        // that save is therefore written here too, even if it has not changed since.
        if (std::memcmp(record, &_plain[at], kRecord) == 0)
            continue;
        std::copy_n(record, kRecord, _plain.begin() + at);
        writes.push_back(enciphered(at, key));
    }
    if (writes.empty())
        return writes;
    const int other = 1 - _writeBank;
    uint8_t* header = _plain.data() + bank;
    // The sum covers the counter and the generation, so both must be set before it is taken. The
    // generation follows the other bank's: 2 there gives 0 here.
    layout::putLe32(header + kSaveCounterAt, layout::getLe32(header + kSaveCounterAt) + 1);
    header[kGenerationAt] = uint8_t((generation(other) + 1) % kGenerations);
    layout::putLe32(header, bankSum(_writeBank));
    writes.push_back(enciphered(bank, key));
    // The mirror already counts these records as stored, so the caller has to send them all, in
    // the order returned.
    _writeBank = uint8_t(other);
    return writes;
}

}  // namespace board
