// The event ring, the error log with the active error states, and the small
// rings of power-ups, epochs and jackpots. Every ring counts the entries ever
// written; the next goes to count mod size.
#include <algorithm>

#include "board/memory/event_kinds.h"
#include "board/memory/x_memory.h"
#include "board/memory/x_memory_lock.h"

namespace board {
namespace {

using namespace layout;

constexpr size_t kEventBytes = 9;  // value, time, kind
constexpr size_t kErrorBytes = 9;  // time, code, value
constexpr uint32_t kMergeSeconds = 60;

// Repeats of these kinds join the newest entry however much time has passed. The range takes in
// each kind number between its two ends, so a kind added there merges too.
bool mergesAlways(uint8_t kind) {
    return kind == event::kPowerUpDoorOpen || (kind >= event::kPasswordChanged && kind <= event::kPowerUpDoorClosed);
}
bool mergesWithinMinute(uint8_t kind) {
    using namespace event;
    return kind == kHopperOut || kind == kCoinAIn || kind == kCoinBIn || kind == kAdminMetersCleared ||
           kind == kCoinCIn || kind == kCoinDIn || kind == kMergedInMinute;
}

// Whether two stored times lie within the merge window. A time of 0 says
// only that the wall clock was at or before the time base (a cabinet whose
// clock battery died): such times do not say how far apart two events were,
// so they never merge.
bool withinMergeWindow(uint32_t lastTime, uint32_t now) {
    // Unsigned subtraction also keeps a clock set back from merging: 1000 to 1060 is 60 and
    // merges, 1061 does not, and 1000 to 990 wraps to 4294967286.
    return lastTime != 0 && now != 0 && now - lastTime <= kMergeSeconds;
}

// Appends {first, second} to a ring of 8-byte records with a uint16 count.
void appendPair(uint8_t* image, size_t ring, size_t countAt, size_t size, uint32_t first, uint32_t second) {
    const uint16_t count = get<uint16_t>(image, kLog.at(countAt));
    // The count names the position the next record takes: with a size of 10 and a count of 23 that
    // is position 3, over the oldest record.
    const size_t at = kLog.at(ring + 8 * (count % size));
    put<uint32_t>(image, at, first);
    put<uint32_t>(image, at + 4, second);
    put<uint16_t>(image, kLog.at(countAt), static_cast<uint16_t>(count + 1));
}

// Adding size before taking 1 keeps the sum from going below zero. Count 0 yields size - 1 though
// the ring is empty, so logEvent tests the count first.
template <typename Count>
size_t newestIndex(Count count, size_t size) {
    return (static_cast<size_t>(count) + size - 1) % size;
}

}  // namespace

// Takes no lock and makes no acceptance test; the caller does both, as logEvent does.
void XMemory::appendEvent(uint8_t kind, uint32_t value, uint32_t now) {
    uint8_t* image = _image.data();
    const uint32_t count = get<uint32_t>(image, kLog.at(log::kEventCount));
    const size_t at = kLog.at(log::kEvents + kEventBytes * (count % log::kEventSize));
    put<uint32_t>(image, at, value);
    put<uint32_t>(image, at + 4, now);
    image[at + 8] = kind;
    put<uint32_t>(image, kLog.at(log::kEventCount), count + 1);
}

// Only the newest entry can take an event in, so a different event in between starts a new entry.
void XMemory::logEvent(uint8_t kind, uint32_t value) {
    if (kind == 0)
        return;
    XMemoryLock hold(*this, true);
    if (refusedBeforeAcceptance())
        return;
    uint8_t* image = _image.data();
    const uint32_t now = timeNow();
    const uint32_t count = get<uint32_t>(image, kLog.at(log::kEventCount));
    bool merged = false;
    if (count != 0) {
        const size_t at = kLog.at(log::kEvents + kEventBytes * newestIndex(count, log::kEventSize));
        const uint32_t lastValue = get<uint32_t>(image, at);
        const uint32_t lastTime = get<uint32_t>(image, at + 4);
        const uint8_t lastKind = image[at + 8];
        merged = true;
        const bool sameWindow = mergesWithinMinute(kind) && withinMergeWindow(lastTime, now);
        if (lastKind == kind && (mergesAlways(kind) || sameWindow)) {
            // The time moves to now, so the window slides: events of one kind at 1000, 1050 and
            // 1100 end up in one entry stamped 1100.
            put<uint32_t>(image, at, lastValue + value);
            put<uint32_t>(image, at + 4, now);
        } else if (lastKind == event::kPairOpen && kind == event::kPairClose) {
            // A close turns the open entry into a closed pair and its own value is dropped; an
            // open after that turns it back and adds its value. Open 1, close, open 1 leaves one
            // kPairOpen entry of value 2.
            put<uint32_t>(image, at + 4, now);
            image[at + 8] = event::kPairClosed;
        } else if (lastKind == event::kPairClosed && kind == event::kPairOpen) {
            put<uint32_t>(image, at, lastValue + value);
            put<uint32_t>(image, at + 4, now);
            image[at + 8] = event::kPairOpen;
        } else {
            merged = false;
        }
    }
    if (!merged)
        appendEvent(kind, value, now);
    // These side effects follow the event itself and happen whether it was merged or appended.
    if (kind == event::kPowerUpDoorClosed || kind == event::kPairOpen) {
        const size_t at = kCredit.at(credit::kPowerUpCounter);
        put<uint16_t>(image, at, static_cast<uint16_t>(get<uint16_t>(image, at) + 1));
    } else if (kind == event::kPairClose) {
        put<uint32_t>(image, kGame.at(game::kKind26Word), 0);
    }
}

// An active code is not logged again until it is cleared. The nested isErrorState call locks the
// mutex a second time on this thread, so the mutex must stay recursive.
void XMemory::setErrorState(uint8_t code, int32_t value) {
    XMemoryLock hold(*this, true);
    if (refusedBeforeAcceptance() || isErrorState(code))
        return;
    uint8_t* image = _image.data();
    const uint16_t count = get<uint16_t>(image, kLog.at(log::kErrorCount));
    const size_t at = kLog.at(log::kErrors + kErrorBytes * (count % log::kErrorSize));
    put<uint32_t>(image, at, timeNow());
    image[at + 4] = code;
    put<int32_t>(image, at + 5, value);
    put<uint16_t>(image, kLog.at(log::kErrorCount), static_cast<uint16_t>(count + 1));
    uint8_t& active = image[kLog.at(log::kActiveCount)];
    // With a full list the code goes into the ring alone; isErrorState then stays false for it,
    // and a repeat is logged again.
    if (active < log::kActiveSize)
        image[kLog.at(log::kActiveCodes) + active++] = code;
}

void XMemory::clearErrorState(uint8_t code) {
    XMemoryLock hold(*this, true);
    if (refusedBeforeAcceptance())
        return;
    uint8_t* image = _image.data();
    uint8_t& active = image[kLog.at(log::kActiveCount)];
    uint8_t* codes = image + kLog.at(log::kActiveCodes);
    // The count comes from the image, so it is capped before it bounds a search.
    const uint8_t n = std::min<uint8_t>(active, log::kActiveSize);
    uint8_t* found = std::find(codes, codes + n, code);
    if (found == codes + n)
        return;
    // Closes the gap in order, as reportedError takes the first code: 5, 7, 9 without 7 becomes 5,
    // 9 with a count of 2.
    std::copy(found + 1, codes + n, found);
    active = n - 1;
}

bool XMemory::isErrorState(uint8_t code) const {
    std::lock_guard hold(_mutex);
    const uint8_t* codes = _image.data() + kLog.at(log::kActiveCodes);
    const uint8_t n = std::min<uint8_t>(_image[kLog.at(log::kActiveCount)], log::kActiveSize);
    return std::find(codes, codes + n, code) != codes + n;
}

bool XMemory::hasErrorState() const {
    std::lock_guard hold(_mutex);
    return _image[kLog.at(log::kActiveCount)] != 0;
}

void XMemory::clearErrorStates() {
    XMemoryLock hold(*this, true);
    if (!refusedBeforeAcceptance())
        _image[kLog.at(log::kActiveCount)] = 0;
}

std::vector<uint8_t> XMemory::activeErrorStates() const {
    std::lock_guard hold(_mutex);
    const uint8_t* codes = _image.data() + kLog.at(log::kActiveCodes);
    return {codes, codes + std::min<uint8_t>(_image[kLog.at(log::kActiveCount)], log::kActiveSize)};
}

// An error of the memory itself goes before the active states, of which the one set earliest among
// those still active is given.
std::optional<uint8_t> XMemory::reportedError() const {
    std::lock_guard hold(_mutex);
    if (_memoryError.code != 0)
        return _memoryError.code;
    if (_image[kLog.at(log::kActiveCount)] != 0)
        return _image[kLog.at(log::kActiveCodes)];
    return std::nullopt;
}

void XMemory::logPowerUp(bool doorClosed) {
    XMemoryLock hold(*this, true);
    if (refusedBeforeAcceptance())
        return;
    const uint32_t now = timeNow();
    // Both words start at now: the first stays as the start, the second is the last-alive time
    // that updatePowerTime moves on.
    appendPair(_image.data(), log::kPowerUps, log::kPowerUpCount, log::kPowerUpSize, now, now);
    logEvent(doorClosed ? event::kPowerUpDoorClosed : event::kPowerUpDoorOpen, 1);
}

void XMemory::updatePowerTime() {
    XMemoryLock hold(*this, true);
    uint8_t* image = _image.data();
    const uint32_t now = timeNow();
    const uint16_t count = get<uint16_t>(image, kLog.at(log::kPowerUpCount));
    const size_t lastAlive = kLog.at(log::kPowerUps + 8 * newestIndex(count, log::kPowerUpSize) + 4);
    const uint32_t gap = now - get<uint32_t>(image, lastAlive);
    // Only gaps of 1 to 99 seconds count as running time. From 500, a call at 510 adds 10; a call
    // at 700 adds nothing, nor does a clock set slightly back, whose gap wraps to a huge number.
    if (gap >= 1 && gap <= 99) {
        const size_t total = kLog.at(log::kOnTime);
        put<uint32_t>(image, total, get<uint32_t>(image, total) + gap);
    }
    // Moved even when the gap was not counted, so that the next gap is measured from here.
    put<uint32_t>(image, lastAlive, now);
}

void XMemory::startSession() {
    XMemoryLock hold(*this, true);
    if (refusedBeforeAcceptance())
        return;
    // The second word counts the session's seconds, from 0; updateSessionTime adds to it.
    appendPair(_image.data(), log::kEpochs, log::kEpochCount, log::kEpochSize, timeNow(), 0);
}

void XMemory::updateSessionTime() {
    XMemoryLock hold(*this, true);
    uint8_t* image = _image.data();
    const uint32_t now = timeNow();
    const uint32_t gap = now - _sessionReference;
    // A reference of 0 gives nothing to measure from, so that call only sets it.
    if (_sessionReference != 0 && gap >= 1 && gap <= 99) {
        const uint16_t count = get<uint16_t>(image, kLog.at(log::kEpochCount));
        const size_t seconds = kLog.at(log::kEpochs + 8 * newestIndex(count, log::kEpochSize) + 4);
        put<uint32_t>(image, seconds, get<uint32_t>(image, seconds) + gap);
    }
    _sessionReference = now;
}

void XMemory::logJackpot(uint32_t amount) {
    XMemoryLock hold(*this, true);
    if (refusedBeforeAcceptance())
        return;
    appendPair(_image.data(), log::kJackpots, log::kJackpotCount, log::kJackpotSize, timeNow(), amount);
}

namespace {

// Oldest first: positions 0..c-1 while the ring has not wrapped, otherwise
// all entries from position c mod size.
template <typename Read>
std::vector<LogEntry> listRing(uint32_t count, size_t size, Read read) {
    std::vector<LogEntry> entries;
    const bool wrapped = count >= size;
    const size_t n = wrapped ? size : count;
    // Entry k was written at position (k - 1) mod size. With a size of 100 and a count of 250,
    // start is 50 and first is 151, so the list runs from 151 to 250.
    const uint32_t first = wrapped ? count - static_cast<uint32_t>(size) + 1 : 1;
    const size_t start = wrapped ? count % size : 0;
    for (size_t i = 0; i < n; ++i) {
        LogEntry entry = read((start + i) % size);
        entry.number = first + static_cast<uint32_t>(i);
        entries.push_back(entry);
    }
    return entries;
}

}  // namespace

std::vector<LogEntry> XMemory::eventLog() {
    XMemoryLock hold(*this, true);
    const uint8_t* image = _image.data();
    return listRing(get<uint32_t>(image, kLog.at(log::kEventCount)), log::kEventSize, [image](size_t position) {
        const size_t at = kLog.at(log::kEvents + kEventBytes * position);
        return LogEntry{0, toUnixTime(get<uint32_t>(image, at + 4)), image[at + 8], get<uint32_t>(image, at)};
    });
}

std::vector<LogEntry> XMemory::errorLog() {
    XMemoryLock hold(*this, true);
    const uint8_t* image = _image.data();
    return listRing(get<uint16_t>(image, kLog.at(log::kErrorCount)), log::kErrorSize, [image](size_t position) {
        const size_t at = kLog.at(log::kErrors + kErrorBytes * position);
        return LogEntry{0, toUnixTime(get<uint32_t>(image, at)), image[at + 4], get<int32_t>(image, at + 5)};
    });
}

}  // namespace board
