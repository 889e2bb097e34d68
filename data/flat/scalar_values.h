#pragma once
// The scalar values: a boolean byte, unsigned little-endian integers of 8,
// 16, 32 and 64 bits, and fixed-length strings. A write changes the bytes,
// and sets the image's dirty flag, only when the stored value differs.
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

#include "data/flat/value_base.h"

namespace flat_memory {

class ValueBool final : public ValueBase {
public:
    ValueBool(std::shared_ptr<ItemRoot> root, uint16_t begin);
    ValueKind kind() const override { return ValueKind::Bool; }
    uint32_t layout() override { return setSize(1); }

    // Any non-zero byte reads as true.
    bool read() const;
    void assign(bool value);
};

// One unsigned integer of sizeof(T) bytes.
template <class T>
class ValueInt final : public ValueBase {
    static_assert(std::numeric_limits<T>::is_integer && !std::numeric_limits<T>::is_signed);

public:
    static constexpr uint32_t kWidth = sizeof(T);

    ValueInt(std::shared_ptr<ItemRoot> root, uint16_t begin);
    ValueKind kind() const override;
    uint32_t layout() override { return setSize(kWidth); }

    T read() const;
    // 8 to 32 bits: 0 to 2^w - 1, else std::runtime_error("bad int type")
    // and nothing is written; 64 bits: any value, as its two's-complement
    // pattern. Sets dirty when the stored value changes.
    void assign(int64_t value);
    // Stores without setting dirty: ring bookkeeping is no change of content.
    void store(T value);
};

using ValueUint8 = ValueInt<uint8_t>;
using ValueUint16 = ValueInt<uint16_t>;
using ValueUint32 = ValueInt<uint32_t>;
using ValueUint64 = ValueInt<uint64_t>;

extern template class ValueInt<uint8_t>;
extern template class ValueInt<uint16_t>;
extern template class ValueInt<uint32_t>;
extern template class ValueInt<uint64_t>;

// A text of at most `capacity` bytes, zero-padded; no terminator when full.
class ValueString final : public ValueBase {
public:
    ValueString(std::shared_ptr<ItemRoot> root, uint16_t begin, uint16_t capacity);
    ValueKind kind() const override { return ValueKind::String; }
    uint32_t layout() override { return setSize(_capacity); }

    uint16_t capacity() const { return _capacity; }
    // The bytes before the first zero byte (the whole field when none).
    std::string read() const;
    // Stores the first `capacity` bytes of the text, zeroing the rest of the
    // field, when the text differs from the stored one.
    void assign(std::string_view text);

private:
    uint16_t _capacity;
};

}  // namespace flat_memory
