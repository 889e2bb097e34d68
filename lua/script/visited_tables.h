#pragma once
// The tables a writer has reached, by address, so that a table reached twice
// (shared, or a cycle) is known. One block of slots with linear probing: a
// node per table, as a node-based set makes, cost more than writing the
// tables' contents.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qm2 {

class VisitedTables {
public:
    // Adds the address (never null); false when it was there already.
    bool insert(const void* table) {
        if ((_count + 1) * 2 > _slots.size())
            grow();
        const size_t mask = _slots.size() - 1;
        for (size_t i = slot(table, mask);; i = (i + 1) & mask) {
            if (_slots[i] == table)
                return false;
            if (_slots[i] == nullptr) {
                _slots[i] = table;
                ++_count;
                return true;
            }
        }
    }

    // Forgets every table; the slots stay for the next writer, up to a
    // bound past which they are given back.
    void clear() {
        if (_slots.size() > kKeptSlots) {
            std::vector<const void*>().swap(_slots);
        } else if (_count > 0) {
            std::fill(_slots.begin(), _slots.end(), nullptr);
        }
        _count = 0;
    }

private:
    static constexpr size_t kKeptSlots = size_t(1) << 20;

    static size_t slot(const void* table, size_t mask) {
        // Tables made one after another lie one after another: their slots
        // follow each other too, so that a writer walking them touches the
        // slots in order instead of one cache line each. The higher bits
        // still take part, so that blocks far apart do not pile up.
        const uint64_t bits = reinterpret_cast<uintptr_t>(table);
        return static_cast<size_t>((bits >> 4) ^ (bits >> 24)) & mask;
    }

    void grow() {
        std::vector<const void*> old(_slots.empty() ? 64 : _slots.size() * 2, nullptr);
        old.swap(_slots);
        const size_t mask = _slots.size() - 1;
        for (const void* table : old) {
            if (table == nullptr)
                continue;
            size_t i = slot(table, mask);
            while (_slots[i] != nullptr)
                i = (i + 1) & mask;
            _slots[i] = table;
        }
    }

    std::vector<const void*> _slots;
    size_t _count = 0;
};

}  // namespace qm2
