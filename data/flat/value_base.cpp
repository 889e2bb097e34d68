/*
 * Gives every kind of value its byte range in the image, raw access to those bytes under the image
 * lock, and two protections against deep trees. A layout calls setSize to fix the end of the
 * range, and bytes then derives the span from it on demand. The nesting count and the pointer to
 * the running drain are per thread, so threads do not affect each other's limits or releases.
 */
#include "data/flat/value_base.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "base/murmur_hash.h"
#include "data/flat/item_root.h"

namespace flat_memory {
namespace {

thread_local int nesting = 0;

}  // namespace

NestingGuard::NestingGuard() {
    // The check comes before the increment because a constructor that throws gets no destructor
    // call, and the count would stay raised.
    if (nesting >= kMaxNesting)
        throw std::length_error("flat memory values nested too deeply");
    ++nesting;
}

NestingGuard::~NestingGuard() { --nesting; }

namespace {

// The drain running on this thread, if any.
thread_local std::vector<spValue>* draining = nullptr;

}  // namespace

void releaseValues(std::vector<spValue>&& values) {
    // A drain further up this thread's stack is already freeing values. Adding to its list and
    // returning keeps the stack depth from growing with the depth of the tree.
    if (draining) {
        for (spValue& value : values)
            if (value)
                draining->push_back(std::move(value));
        return;
    }
    std::vector<spValue> pending = std::move(values);
    draining = &pending;
    while (!pending.empty()) {
        // Let go of one: a container that goes with it hands its own values
        // to `pending` instead of letting go of them itself.
        spValue last = std::move(pending.back());
        // The entry is removed before the reset, because the reset may run a destructor that
        // appends to this same vector.
        pending.pop_back();
        last.reset();
    }
    draining = nullptr;
}

ValueBase::ValueBase(std::shared_ptr<ItemRoot> root, uint16_t begin)
    : _root(std::move(root)), _begin(begin), _end(begin) {}

StorageItem& ValueBase::item() const { return _root->item(); }

// The span is fetched for each use, since growing the image can move its storage; it must not be
// kept beyond the lock.
std::span<uint8_t> ValueBase::bytes() const { return item().span(_begin, _end); }

uint32_t ValueBase::setSize(uint32_t size) {
    // The sum is made in 32 bits so that it can be tested before narrowing: 65530 + 10 throws
    // here, where a 16-bit end would wrap to 4.
    if (_begin + size > kMaxImageSize)
        throw std::length_error("flat memory layout passes 65535 bytes");
    _end = static_cast<uint16_t>(_begin + size);
    return size;
}

uint32_t ValueBase::calcHash() const {
    ImageLock hold(item());
    const std::span<uint8_t> span = bytes();
    return base::MurmurHash2(span.data(), static_cast<int>(span.size()), 0);
}

std::string ValueBase::getBytes(size_t offset, size_t length) const {
    ImageLock hold(item());
    const std::span<uint8_t> span = bytes();
    if (offset >= span.size())
        return {};
    // The offset is known to be inside the span, so the subtraction cannot wrap. With 8 bytes,
    // offset 6 and length 10 give 2 bytes.
    const size_t count = std::min(length, span.size() - offset);
    return std::string(reinterpret_cast<const char*>(span.data() + offset), count);
}

void ValueBase::setBytes(std::string_view text) {
    StorageItem& image = item();
    ImageLock hold(image);
    const std::span<uint8_t> span = bytes();
    // Text beyond the value's end is dropped, and a shorter text replaces only the leading bytes.
    const size_t count = std::min(text.size(), span.size());
    if (count == 0 || std::memcmp(span.data(), text.data(), count) == 0)
        return;
    std::memcpy(span.data(), text.data(), count);
    image.setDirty();
}

void ValueBase::clearBytes() {
    ImageLock hold(item());
    const std::span<uint8_t> span = bytes();
    std::fill(span.begin(), span.end(), 0);
}

}  // namespace flat_memory
