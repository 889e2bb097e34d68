#pragma once
// The base of every flat-memory value: a fixed span [begin, end) of one
// image, reached through the root that laid it out. Values are always held
// by std::shared_ptr, since containers, Lua objects and iterators share them.
//
// Every operation on bytes holds the image lock for its whole run and is
// bounds-checked against the image, and a write that changes bytes sets the
// image's dirty flag. The offsets themselves live in the value objects:
// nothing about the layout is stored in the image.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>
#include <span>
#include <string>
#include <string_view>

#include "data/flat/storage_item.h"

namespace flat_memory {

class ItemRoot;

enum class ValueKind { Bool, Uint8, Uint16, Uint32, Uint64, String, Map, Array, Queue, Log };

class ValueBase : public std::enable_shared_from_this<ValueBase> {
public:
    ValueBase(std::shared_ptr<ItemRoot> root, uint16_t begin);
    virtual ~ValueBase() = default;
    ValueBase(const ValueBase&) = delete;
    ValueBase& operator=(const ValueBase&) = delete;

    virtual ValueKind kind() const = 0;
    // Booleans, integers and strings; the rest are containers.
    bool isScalar() const { return kind() <= ValueKind::String; }

    // Recomputes the byte size from the value's own width or its members'
    // sizes (children first), sets end = begin + size and returns the size.
    // std::length_error when that end would pass the 16-bit offset range.
    virtual uint32_t layout() = 0;

    uint16_t begin() const { return _begin; }
    uint16_t end() const { return _end; }
    // end - begin: what the offsets say, whether or not the image holds it.
    int size() const { return int(_end) - int(_begin); }

    // Set when the value becomes a field of a map, which refuses a second one.
    bool isAssigned() const { return _assigned; }
    void markAssigned() { _assigned = true; }

    const std::shared_ptr<ItemRoot>& root() const { return _root; }
    StorageItem& item() const;

    // --- the span's bytes, each under the image lock.
    // MurmurHash2 with seed 0 over the span.
    uint32_t calcHash() const;
    // At most `length` bytes from begin + offset, none past end.
    std::string getBytes(size_t offset, size_t length) const;
    // Copies min(text, span) bytes over the span's first bytes; dirty only when they differ.
    void setBytes(std::string_view text);
    // Zeroes the span without setting dirty: clearing is not a change to report.
    void clearBytes();

protected:
    // The span's bytes; the caller holds the image lock.
    std::span<uint8_t> bytes() const;
    void setEnd(uint16_t end) { _end = end; }
    // begin + size as the new end, refused past the offset range.
    uint32_t setSize(uint32_t size);

private:
    std::shared_ptr<ItemRoot> _root;
    bool _assigned = false;
    uint16_t _begin;
    uint16_t _end;
};

using spValue = std::shared_ptr<ValueBase>;

// What a container's destructor does with the values it holds: a nest of
// any depth is let go of by one loop on the thread where the outermost
// container goes, not by one destructor inside the next. The first call on
// a thread drains; a destructor that runs inside the drain hands its values
// to it.
void releaseValues(std::vector<spValue>&& values);

// Counts how deep the calling thread walks into nested containers: maps take
// no bytes, so a chain of them is not bounded by the image size. Past
// kMaxNesting levels the walk is refused with std::length_error rather than
// run out of stack.
class NestingGuard {
public:
    static constexpr int kMaxNesting = 200;
    NestingGuard();
    ~NestingGuard();
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
};

}  // namespace flat_memory
