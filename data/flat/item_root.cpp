/*
 * Hands out consecutive byte ranges of one image and wraps them in typed values. A container notes
 * the top, lets its callback allocate through the same root, and takes the top reached as its end.
 * Values share ownership of the root, so it must already be held by a shared_ptr when they are
 * created. Allocation takes the image lock again inside the containers' own hold, which relies on
 * that lock being recursive.
 */
#include "data/flat/item_root.h"

#include <stdexcept>

namespace flat_memory {
namespace {

// The count arrives signed and wide, so a negative or oversized number is refused here before it
// is cast to size_t.
void requireCount(int64_t count, int64_t least) {
    if (count < least || count > ItemRoot::kMaxCount)
        throw std::length_error("flat memory count must lie in " + std::to_string(least) + " .. 65535, got " +
                                std::to_string(count));
}

template <class V>
std::shared_ptr<V> makeScalar(const std::shared_ptr<ItemRoot>& root) {
    const uint16_t begin = root->alloc(V::kWidth);
    return std::make_shared<V>(root, begin);
}

}  // namespace

std::shared_ptr<ItemRoot> ItemRoot::open(const std::string& name) {
    return std::make_shared<ItemRoot>(StorageItem::get(name));
}

ItemRoot::ItemRoot(std::shared_ptr<StorageItem> item) : _item(std::move(item)) {}

uint16_t ItemRoot::alloc(uint32_t n) {
    ImageLock hold(*_item);
    // Added in 32 bits so that the limit check sees the true sum: top 65530 plus 10 gives 65540
    // and is refused, where 16 bits would wrap to 4.
    const uint32_t top = uint32_t(_top) + n;
    if (top > kMaxImageSize)
        throw std::length_error("flat memory layout passes 65535 bytes");
    // Grows before the top moves, so if growing throws, the root still has its old top.
    _item->growTo(top);
    const uint16_t begin = _top;
    _top = static_cast<uint16_t>(top);
    return begin;
}

void ItemRoot::lock(const std::function<void()>& body, const std::function<bool()>& onUnlock) {
    ImageLock hold(*_item);
    body();
    // A deeper hold means an enclosing lock is still at work; the dirty flag is left for the
    // outermost one to report once.
    if (_item->lockDepth() != 1)
        return;
    // Still under `hold`: the callback's own writes are not reported again.
    if (_item->isDirty() && onUnlock && onUnlock())
        _item->clearDirty();
}

spValue ItemRoot::create(std::string_view typeName) {
    const std::shared_ptr<ItemRoot> self = shared_from_this();
    if (typeName == "uint32")
        return makeScalar<ValueUint32>(self);
    if (typeName == "uint16")
        return makeScalar<ValueUint16>(self);
    if (typeName == "uint8")
        return makeScalar<ValueUint8>(self);
    if (typeName == "uint64")
        return makeScalar<ValueUint64>(self);
    if (typeName == "bool") {
        const uint16_t begin = alloc(1);
        return std::make_shared<ValueBool>(self, begin);
    }
    throw std::runtime_error("unknown type");
}

std::shared_ptr<ValueString> ItemRoot::createString(int64_t size) {
    if (size < 0 || size > static_cast<int64_t>(kMaxImageSize))
        throw std::length_error("flat memory string size must lie in 0 .. 65535, got " + std::to_string(size));
    const uint16_t begin = alloc(static_cast<uint32_t>(size));
    return std::make_shared<ValueString>(shared_from_this(), begin, static_cast<uint16_t>(size));
}

// Takes no bytes, so a map begins where the next allocation will, and two maps made in a row share
// the same begin.
std::shared_ptr<ValueMap> ItemRoot::createMap() { return std::make_shared<ValueMap>(shared_from_this(), _top); }

std::shared_ptr<ValueArray> ItemRoot::createArray(int64_t count, const ElementMaker& element) {
    requireCount(count, 0);
    auto array = std::make_shared<ValueArray>(shared_from_this(), _top);
    // Held over the whole loop, so no other thread works on the image under its lock between two
    // elements. Three 4-byte strings made from top 10 give an end of 22.
    ImageLock hold(*_item);
    array->_items.reserve(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i)
        array->_items.push_back(element());
    array->setEnd(_top);
    return array;
}

std::shared_ptr<ValueQueue> ItemRoot::createQueue(int64_t count, const ElementMaker& element) {
    requireCount(count, 1);
    auto queue = std::make_shared<ValueQueue>(shared_from_this(), _top);
    ImageLock hold(*_item);
    // The count and first index lie ahead of the slots, in this order. Swapping the two calls
    // would make an existing image read one as the other.
    queue->_count = makeScalar<ValueUint16>(shared_from_this());
    queue->_first = makeScalar<ValueUint16>(shared_from_this());
    queue->_items.reserve(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i)
        queue->_items.push_back(element());
    queue->setEnd(_top);
    return queue;
}

std::shared_ptr<ValueLogger> ItemRoot::createLog(int64_t count, const ElementMaker& element) {
    requireCount(count, 1);
    auto log = std::make_shared<ValueLogger>(shared_from_this(), _top);
    ImageLock hold(*_item);
    // Allocated before the slots, so the last id sits at the log's begin.
    log->_lastId = makeScalar<ValueUint32>(shared_from_this());
    log->_items.reserve(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i) {
        spValue slot = element();
        // Keeps a log free of nested containers, which ValueMap::declare relies on when it looks
        // for loops.
        if (!slot->isScalar())
            throw std::runtime_error("log slots must be scalars or strings");
        log->_items.push_back(std::move(slot));
    }
    log->setEnd(_top);
    return log;
}

}  // namespace flat_memory
