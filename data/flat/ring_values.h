#pragma once
// The two rings. A queue keeps a 16-bit count C and a 16-bit first slot F in
// the image, then N slots: the oldest entry is slot F, the newest slot
// (F + C - 1) mod N, and a push into a full queue drops the oldest. A log
// keeps a 32-bit running id L (entries ever pushed), then N slots written in
// turn: entry L goes to slot L mod N, and the oldest one kept is slot L mod N
// once L exceeds N. Their header stores do not set the dirty flag; only the
// writes into slots do.
//
// The element writes themselves belong to the caller (they convert script
// values): a caller holds the image lock across plan, write and commit.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "data/flat/scalar_values.h"

namespace flat_memory {

class ValueQueue final : public ValueBase {
public:
    ValueQueue(std::shared_ptr<ItemRoot> root, uint16_t begin);
    ~ValueQueue() override;
    ValueKind kind() const override { return ValueKind::Queue; }
    // 2 + 2 + the slots' sizes.
    uint32_t layout() override;

    size_t capacity() const { return _items.size(); }
    uint16_t count() const { return _count->read(); }
    uint16_t first() const { return _first->read(); }
    const spValue& slot(size_t index) const { return _items.at(index); }
    const std::vector<spValue>& items() const { return _items; }

    // Where the next entry goes, and whether it replaces the oldest one.
    struct Push {
        size_t slot;
        bool dropsOldest;
    };
    Push planPush() const;
    // After the entry was written into plan.slot.
    void commitPush(const Push& plan);

    // The oldest and newest entries' slots; nothing when empty.
    std::optional<size_t> frontSlot() const;
    std::optional<size_t> backSlot() const;
    // Removes the oldest or newest entry; nothing when empty.
    void dropFront();
    void dropBack();

    // Entry i from the oldest (1 .. C) or from the newest (-1 .. -C). i of 0
    // throws std::out_of_range "index = 0 is out of range", any other i
    // outside those ranges "index out of range".
    size_t refSlot(int32_t entry) const;

private:
    friend class ItemRoot;
    std::shared_ptr<ValueUint16> _count;
    std::shared_ptr<ValueUint16> _first;
    std::vector<spValue> _items;
};

class ValueLogger final : public ValueBase {
public:
    ValueLogger(std::shared_ptr<ItemRoot> root, uint16_t begin);
    ~ValueLogger() override;
    ValueKind kind() const override { return ValueKind::Log; }
    // 4 + the slots' sizes.
    uint32_t layout() override;

    size_t capacity() const { return _items.size(); }
    uint32_t lastId() const { return _lastId->read(); }
    // min(L, N): the entries held.
    uint32_t count() const;
    const spValue& slot(size_t index) const { return _items.at(index); }
    const std::vector<spValue>& items() const { return _items; }

    // The slot of the next entry (L mod N); commitPush then counts it.
    size_t pushSlot() const;
    void commitPush();

    // Entry i (1 .. count, from the oldest kept); nothing outside that range,
    // so that a script never reads a slot that holds no entry.
    std::optional<size_t> entrySlot(int64_t entry) const;

private:
    friend class ItemRoot;
    std::shared_ptr<ValueUint32> _lastId;
    std::vector<spValue> _items;
};

}  // namespace flat_memory
