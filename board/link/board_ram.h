#pragma once
// The board's 64 KiB battery-backed RAM as the host keeps it: a plain copy
// of two banks of 32 KiB, each a 16-byte header record (Adler-32 from 0 of
// the bank's bytes 4 to 32,767, generation 0 to 2, save counter) followed by
// the accounting image in records 1 to 736. Saves go to the older bank, the
// header record last, so a write cut at any point leaves one bank whole.
//
// Everything on the board is enciphered record by record with the board's
// serial number, the record's offset and the RAM key words. Used only by
// the board thread.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace board {

struct RamKey {
    std::array<uint16_t, 4> words{};
    uint32_t serial = 0;
};

// One enciphered 16-byte record and where it goes.
struct RamRecordWrite {
    uint16_t offset;
    std::array<uint8_t, 16> bytes;
};

class BoardRam {
public:
    static constexpr size_t kSize = 65536;
    static constexpr size_t kBankSize = 32768;
    static constexpr size_t kRecord = 16;
    static constexpr size_t kImageOffset = 16;  // of the image inside a bank
    static constexpr size_t kImageRecords = 736;
    static constexpr uint8_t kNoBank = 255;

    BoardRam();

    // A chunk the board sent; what reaches past the RAM is not copied.
    void storeChunk(size_t offset, std::span<const uint8_t> bytes);
    std::span<uint8_t> plain() { return _plain; }
    std::span<const uint8_t> plain() const { return _plain; }

    // Deciphers every record in place, then picks the bank to load from.
    // Returns that bank's image (11,774 bytes); the write bank becomes the
    // other one. Throws std::runtime_error "Bad RAM CRC" when no bank is valid.
    std::span<const uint8_t> decipherAndPick(const RamKey& key);
    // Zeroes the RAM, stores the sums of two blank banks (generation 0) and
    // returns every record enciphered, from offset 0 up; the write bank
    // becomes B.
    std::vector<RamRecordWrite> format(const RamKey& key);
    // The records of the write bank that differ from `image`, enciphered,
    // and then the bank's new header record; the write bank then moves to the
    // other bank. Nothing (and no move) when nothing differs.
    std::vector<RamRecordWrite> commit(std::span<const uint8_t> image, const RamKey& key);

    uint8_t writeBank() const { return _writeBank; }
    // Back to "not loaded" for a new connection.
    void forget() { _writeBank = kNoBank; }

    // The bank a load uses, 0 (A) or 1 (B), from the two generations and
    // whether each bank's sum matches; -1 when none may be used.
    static int pickBank(uint8_t genA, uint8_t genB, bool sumA, bool sumB);
    // One record's cipher at its RAM offset, in place.
    static void encipherRecord(std::span<uint8_t, 16> record, uint32_t offset, const RamKey& key);
    static void decipherRecord(std::span<uint8_t, 16> record, uint32_t offset, const RamKey& key);
    // Adler-32 from 0 of bank bytes 4 to 32,767, and the stored one.
    uint32_t bankSum(int bank) const;
    uint32_t storedSum(int bank) const;
    uint8_t generation(int bank) const;

private:
    RamRecordWrite enciphered(size_t offset, const RamKey& key) const;

    std::vector<uint8_t> _plain;
    uint8_t _writeBank = kNoBank;
};

}  // namespace board
