#pragma once
// The packed layout of the accounting image: four regions, each a format
// byte, its fields, and an Adler-32 trailer. Every multi-byte number is
// little-endian and unaligned. Offsets inside a region count from its format
// byte; `Region::at` turns them into image offsets.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace board::layout {

inline constexpr size_t kImageSize = 11774;

struct Region {
    size_t offset;  // of the format byte in the image
    size_t size;    // format byte and fields, without the checksum
    uint8_t format; // the current format byte
    constexpr size_t at(size_t inside) const { return offset + inside; }
    constexpr size_t sum() const { return offset + size; }
};

inline constexpr Region kSettings{0, 509, 1};
inline constexpr Region kCredit{513, 581, 1};
inline constexpr Region kLog{1098, 4428, 2};
inline constexpr Region kGame{5530, 6240, 1};
inline constexpr Region kRegions[] = {kSettings, kCredit, kLog, kGame};

// Settings region.
namespace settings {
inline constexpr size_t kTouchXMin = 1, kTouchXMax = 5, kTouchYMin = 9, kTouchYMax = 13;
inline constexpr size_t kVltKey = 17;  // 4 x uint16
inline constexpr size_t kVltKeyBytes = 8;
inline constexpr size_t kSetting4 = 31;      // uint16, the scripts' "setting4"
inline constexpr size_t kDefaultsFlag = 37;  // bit 0, set by the defaults
inline constexpr size_t kTouchSwapped = 42;  // bit 0
inline constexpr size_t kScreenFlip = 41;    // bits 5-6
inline constexpr size_t kMeterUnit = 38;     // bits 0-2
inline constexpr size_t kValueList = 188;    // 8 x uint16
inline constexpr size_t kValueListSize = 8;
// Settings nothing here reads: they get their defaults and keep them.
inline constexpr size_t kUnreadByte69 = 69;  // uint8
inline constexpr size_t kUnreadWord186 = 186, kUnreadWord251 = 251, kUnreadWord253 = 253;  // uint16
inline constexpr size_t kRestriction = 177;  // uint16
inline constexpr size_t kAcceptMark = 206;   // uint8, 2 after every accepted check
inline constexpr size_t kGameLayout = 209;   // uint16, 1 is today's game region
inline constexpr size_t kIdentity = 233;     // 18 bytes, NUL-padded
inline constexpr size_t kIdentityBytes = 18;
inline constexpr size_t kInsuranceRate = 315;     // uint8, percent
inline constexpr size_t kInsuranceMinimum = 316;  // uint32
}  // namespace settings

// Credit region.
namespace credit {
inline constexpr size_t kEepromIn = 1, kEepromOut = 5, kJackpotIn = 9, kJackpotOut = 13;
inline constexpr size_t kCredit = 17, kBank = 21, kBonus = 25;
inline constexpr size_t kClearedWords = 33, kClearedWordCount = 4;  // uint32 that only the first-start clear writes
inline constexpr size_t kCounters = 49;  // nine uint32: 49, 53, ..., 81
inline constexpr size_t kCounterCount = 9;
inline constexpr size_t kMeterLeftIn = 53, kMeterLeftOut = 57, kMeterLeftBet = 61, kMeterLeftWin = 65;
inline constexpr size_t kVltRecord = 88;  // 21 bytes up to offset 108
inline constexpr size_t kVltRecordBytes = 21;
inline constexpr size_t kVltPendingFrom = kVltRecord;  // uint8
inline constexpr size_t kVltSequence = 89;     // int32: odd while a transfer is open
inline constexpr size_t kVltPendingIn = 93, kVltPendingOut = 97;  // uint32
inline constexpr size_t kPowerUpCounter = 111;  // uint16
inline constexpr size_t kClearedShorts = 113, kClearedShortCount = 2;  // uint16 that only the first-start clear writes
inline constexpr size_t kInsurance = 117;
inline constexpr size_t kAdminBlock = 153, kOwnerBlock = 367;
inline constexpr size_t kBlockBytes = 214;
}  // namespace credit

// One meter block (admin or owner), offsets inside the block.
namespace block {
inline constexpr size_t kHandIn = 0, kCoinA = 4, kCoinB = 12, kCoinC = 20, kCoinD = 28;  // amount, count
inline constexpr size_t kBillCounts = 36;  // 9 x uint32
inline constexpr size_t kBillAccept = 72, kRemoteIn = 76, kJackpotIn = 80, kCoinsDropped = 84;
inline constexpr size_t kHandOut = 92, kHopperOut = 96, kRemoteOut = 104, kJackpotOut = 108;
inline constexpr size_t kStartCredit = 112, kBonusIn = 116, kBonusOut = 120, kBonusOutLose = 124;
inline constexpr size_t kClearCount = 136;  // uint16
inline constexpr size_t kClearTime = 138, kLastTotalIn = 142, kLastTotalOut = 146;
inline constexpr size_t kTicketAccept = 150, kTicketOut = 158;  // amount, count
inline constexpr size_t kInternetIn = 166, kInsuranceIn = 170;
}  // namespace block

// Log region.
namespace log {
inline constexpr size_t kPowerUps = 1, kPowerUpSize = 10, kOnTime = 81, kPowerUpCount = 85;
inline constexpr size_t kErrors = 197, kErrorSize = 30, kErrorCount = 467;
inline constexpr size_t kActiveCount = 471, kActiveCodes = 472, kActiveSize = 32;
inline constexpr size_t kJackpots = 504, kJackpotSize = 7, kJackpotCount = 560;
inline constexpr size_t kEvents = 1544, kEventSize = 200, kEventCount = 3344;
inline constexpr size_t kEpochs = 3348, kEpochSize = 5, kEpochCount = 3388;
inline constexpr size_t kClears = 3390, kClearSize = 3, kClearCount = 3402;
}  // namespace log

// Game region.
namespace game {
inline constexpr size_t kCurrentSlot = 400, kCurrentLength = 402, kCurrentData = 404;
inline constexpr size_t kDataBytes = 4096;
inline constexpr size_t kSlotTable = 4500, kSlotWords = 5012, kSlotEntries = 256;
inline constexpr size_t kKind26Word = 6232, kCheckWord = 6236;
}  // namespace game

// Little-endian access at any byte offset.
template <typename T>
T get(const uint8_t* image, size_t at) {
    T value;
    std::memcpy(&value, image + at, sizeof(T));
    return value;
}
template <typename T>
void put(uint8_t* image, size_t at, T value) {
    std::memcpy(image + at, &value, sizeof(T));
}
// A little-endian uint32 at a byte pointer.
inline uint32_t getLe32(const uint8_t* at) { return get<uint32_t>(at, 0); }
inline void putLe32(uint8_t* at, uint32_t v) { put<uint32_t>(at, 0, v); }
static_assert(std::endian::native == std::endian::little, "the image is little-endian, like the host");

}  // namespace board::layout
