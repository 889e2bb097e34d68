#pragma once
// A view of one image that lays typed values out in it, one after another
// from offset 0: the same sequence of declarations gives the same offsets
// every time, which is how a layout declared at start-up finds the bytes
// that an earlier run, another thread or a loaded file left in the image.
// Each root has its own allocation top; every root of a name shares the
// image's bytes, lock and dirty flag.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "data/flat/container_values.h"
#include "data/flat/ring_values.h"
#include "data/flat/scalar_values.h"
#include "data/flat/storage_item.h"

namespace flat_memory {

class ItemRoot : public std::enable_shared_from_this<ItemRoot> {
public:
    // The largest element count of an array, queue or log.
    static constexpr int64_t kMaxCount = 65535;

    // A root on the process-wide image of the name (StorageItem::get).
    static std::shared_ptr<ItemRoot> open(const std::string& name);
    explicit ItemRoot(std::shared_ptr<StorageItem> item);

    StorageItem& item() const { return *_item; }
    uint16_t top() const { return _top; }

    // Takes n bytes at the top and returns where they begin; the image grows
    // with zero bytes to the new top. std::length_error, leaving everything
    // as it was, when the top would pass 65535.
    uint16_t alloc(uint32_t n);

    // Runs `body` under the image lock. When that was the outermost hold of
    // the image and the image is dirty, runs `onUnlock` while still holding
    // it, and clears the dirty flag when it returns true (false: there was no
    // callback to run). An exception from either leaves after the lock was
    // released; the dirty flag then keeps its value.
    void lock(const std::function<void()>& body, const std::function<bool()>& onUnlock);

    // "uint32", "uint16", "uint8", "uint64" or "bool"; std::runtime_error
    // "unknown type" for any other name.
    spValue create(std::string_view typeName);
    // 0 to 65535 bytes, checked before anything is laid out.
    std::shared_ptr<ValueString> createString(int64_t size);
    std::shared_ptr<ValueMap> createMap();

    // Containers of `count` elements (1 to kMaxCount for rings, 0 to
    // kMaxCount for arrays; std::length_error otherwise), each made by
    // `element` under the image lock, normally by declaring a fresh value
    // through this root. An exception abandons the call; what was laid out
    // keeps its bytes. Log elements must be scalars (std::runtime_error).
    using ElementMaker = std::function<spValue()>;
    std::shared_ptr<ValueArray> createArray(int64_t count, const ElementMaker& element);
    std::shared_ptr<ValueQueue> createQueue(int64_t count, const ElementMaker& element);
    std::shared_ptr<ValueLogger> createLog(int64_t count, const ElementMaker& element);

private:
    std::shared_ptr<StorageItem> _item;
    uint16_t _top = 0;
};

}  // namespace flat_memory
