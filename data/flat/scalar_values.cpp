/*
 * Converts between C++ values and their bytes in the image, keeping no copy of the value outside
 * it. Each read or write takes the image lock and fetches the span again. The assign methods
 * compare with the stored value first and mark the image dirty after a write, while the integer
 * store writes unconditionally. Constructors call layout because a value has length zero until its
 * size is set.
 */
#include "data/flat/scalar_values.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "data/flat/item_root.h"

namespace flat_memory {

ValueBool::ValueBool(std::shared_ptr<ItemRoot> root, uint16_t begin) : ValueBase(std::move(root), begin) { layout(); }

bool ValueBool::read() const {
    ImageLock hold(item());
    return bytes()[0] != 0;
}

void ValueBool::assign(bool value) {
    StorageItem& image = item();
    ImageLock hold(image);
    uint8_t& byte = bytes()[0];
    // This compares truth, not bytes: a stored 7 assigned true stays 7 and does not mark the image
    // dirty.
    if ((byte != 0) == value)
        return;
    byte = value ? 1 : 0;
    image.setDirty();
}

template <class T>
ValueInt<T>::ValueInt(std::shared_ptr<ItemRoot> root, uint16_t begin) : ValueBase(std::move(root), begin) {
    layout();
}

template <class T>
ValueKind ValueInt<T>::kind() const {
    switch (kWidth) {
    case 1:
        return ValueKind::Uint8;
    case 2:
        return ValueKind::Uint16;
    case 4:
        return ValueKind::Uint32;
    default:
        return ValueKind::Uint64;
    }
}

template <class T>
T ValueInt<T>::read() const {
    ImageLock hold(item());
    const std::span<uint8_t> span = bytes();
    uint64_t value = 0;
    // Working byte by byte makes the result independent of the host's byte order and alignment:
    // 0x34, 0x12 reads as 0x1234. Each byte is widened before the shift because a 64-bit value
    // needs shifts of up to 56.
    for (uint32_t i = 0; i < kWidth; ++i)
        value |= uint64_t(span[i]) << (8 * i);
    return static_cast<T>(value);
}

template <class T>
void ValueInt<T>::assign(int64_t value) {
    if constexpr (kWidth < 8) {
        // The sign is tested first, since the cast would turn -1 into a huge number. The 64-bit
        // type skips this check and stores -1 as eight 0xFF bytes.
        if (value < 0 || uint64_t(value) > std::numeric_limits<T>::max())
            throw std::runtime_error("bad int type");
    }
    StorageItem& image = item();
    ImageLock hold(image);
    // read and store lock again, which the recursive lock permits; the outer hold makes the
    // comparison and the write one step.
    const T stored = read();
    if (stored == static_cast<T>(value))
        return;
    store(static_cast<T>(value));
    image.setDirty();
}

template <class T>
void ValueInt<T>::store(T value) {
    ImageLock hold(item());
    const std::span<uint8_t> span = bytes();
    for (uint32_t i = 0; i < kWidth; ++i)
        span[i] = static_cast<uint8_t>(uint64_t(value) >> (8 * i));
}

// The template bodies exist only in this source file, so another width needs an instantiation here
// as well as its extern declaration in the header.
template class ValueInt<uint8_t>;
template class ValueInt<uint16_t>;
template class ValueInt<uint32_t>;
template class ValueInt<uint64_t>;

ValueString::ValueString(std::shared_ptr<ItemRoot> root, uint16_t begin, uint16_t capacity)
    : ValueBase(std::move(root), begin), _capacity(capacity) {
    layout();
}

std::string ValueString::read() const {
    ImageLock hold(item());
    const std::span<uint8_t> span = bytes();
    const auto zero = std::find(span.begin(), span.end(), uint8_t{0});
    return std::string(span.begin(), zero);
}

void ValueString::assign(std::string_view text) {
    StorageItem& image = item();
    ImageLock hold(image);
    if (read() == text)
        return;
    const std::span<uint8_t> span = bytes();
    const size_t count = std::min(text.size(), span.size());
    // Without this, writing "abc" over "hello" would read back as "abclo".
    std::fill(span.begin(), span.end(), 0);
    // An empty view may carry a null pointer, which memcpy must not receive even for zero bytes.
    if (count > 0)
        std::memcpy(span.data(), text.data(), count);
    image.setDirty();
}

}  // namespace flat_memory
