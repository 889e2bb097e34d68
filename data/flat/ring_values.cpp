/*
 * Turns ring positions into slot numbers and keeps the header words that define them. Nothing here
 * reads or writes an element: a push asks for a slot, the caller fills it, and the commit then
 * moves the header, so a commit that ran first would expose a slot with old content. Positions are
 * recomputed from the header on each call, under the image lock where several words must agree.
 */
#include "data/flat/ring_values.h"

#include <algorithm>
#include <stdexcept>

#include "data/flat/item_root.h"

namespace flat_memory {
namespace {

uint32_t slotsSize(const std::vector<spValue>& items) {
    // A slot may itself be a container whose layout comes back here, so the guard is held for the
    // whole loop and a tree that is too deep throws instead of exhausting the stack.
    NestingGuard guard;
    uint32_t size = 0;
    for (const spValue& slot : items)
        size += slot->layout();
    return size;
}

}  // namespace

ValueQueue::ValueQueue(std::shared_ptr<ItemRoot> root, uint16_t begin) : ValueBase(std::move(root), begin) {}

// Handing the slots to releaseValues lets containers inside containers be freed by a loop rather
// than by nested destructors.
ValueQueue::~ValueQueue() { releaseValues(std::move(_items)); }

uint32_t ValueQueue::layout() {
    _count->layout();
    _first->layout();
    return setSize(4 + slotsSize(_items));
}

ValueQueue::Push ValueQueue::planPush() const {
    ImageLock hold(item());
    const size_t n = capacity();
    const size_t c = count();
    const size_t f = first();
    // Full, the new entry takes the oldest one's slot, (f + n) mod n.
    return {(f + c) % n, c >= n};
}

void ValueQueue::commitPush(const Push& plan) {
    ImageLock hold(item());
    // When full, the count stays at N and only the first slot moves. With N = 4 and F = 3, the
    // entry written to slot 3 becomes the newest: F turns 0 and (0 + 4 - 1) mod 4 = 3.
    if (plan.dropsOldest)
        _first->store(static_cast<uint16_t>((first() + 1) % capacity()));
    else
        _count->store(static_cast<uint16_t>(count() + 1));
}

std::optional<size_t> ValueQueue::frontSlot() const {
    ImageLock hold(item());
    if (count() == 0)
        return std::nullopt;
    return first() % capacity();
}

std::optional<size_t> ValueQueue::backSlot() const {
    ImageLock hold(item());
    const size_t c = count();
    if (c == 0)
        return std::nullopt;
    return (first() + c - 1) % capacity();
}

void ValueQueue::dropFront() {
    ImageLock hold(item());
    const uint16_t c = count();
    if (c == 0)
        return;
    _first->store(static_cast<uint16_t>((first() + 1) % capacity()));
    _count->store(static_cast<uint16_t>(c - 1));
}

void ValueQueue::dropBack() {
    ImageLock hold(item());
    // The first slot stays where it is, so the next push reuses the slot given up here.
    const uint16_t c = count();
    if (c > 0)
        _count->store(static_cast<uint16_t>(c - 1));
}

size_t ValueQueue::refSlot(int32_t entry) const {
    if (entry == 0)
        throw std::out_of_range("index = 0 is out of range");
    ImageLock hold(item());
    // Signed 64-bit copies let the negative bound and the sums below be formed without wrapping.
    const int64_t c = count();
    const int64_t f = first();
    const int64_t n = static_cast<int64_t>(capacity());
    if (entry > c || entry < -c)
        throw std::out_of_range("index out of range");
    // With N = 4, F = 3 and C = 2, entry 1 gives 3, and entry -1 gives 3 + 2 - 1 = 4, which wraps
    // to slot 0. The range check above keeps the position from going negative.
    const int64_t position = entry > 0 ? f + entry - 1 : f + c + entry;
    return static_cast<size_t>(position % n);
}

ValueLogger::ValueLogger(std::shared_ptr<ItemRoot> root, uint16_t begin) : ValueBase(std::move(root), begin) {}

ValueLogger::~ValueLogger() { releaseValues(std::move(_items)); }

uint32_t ValueLogger::layout() {
    _lastId->layout();
    return setSize(4 + slotsSize(_items));
}

uint32_t ValueLogger::count() const {
    return static_cast<uint32_t>(std::min<uint64_t>(lastId(), capacity()));
}

size_t ValueLogger::pushSlot() const { return lastId() % capacity(); }

void ValueLogger::commitPush() {
    ImageLock hold(item());
    _lastId->store(lastId() + 1);
}

std::optional<size_t> ValueLogger::entrySlot(int64_t entry) const {
    ImageLock hold(item());
    const uint64_t last = lastId();
    const uint64_t n = capacity();
    // Testing for less than 1 first keeps a negative entry from becoming a huge unsigned one. An
    // empty log, or one without slots, also leaves here, before the division by n.
    if (entry < 1 || static_cast<uint64_t>(entry) > std::min(last, n))
        return std::nullopt;
    // Before the ring wraps, the oldest entry is in slot 0. With L = 6 and N = 4 it is in slot 2,
    // so entry 4 is in (3 + 2) mod 4 = 1.
    const uint64_t start = last > n ? last % n : 0;
    return static_cast<size_t>((static_cast<uint64_t>(entry) - 1 + start) % n);
}

}  // namespace flat_memory
