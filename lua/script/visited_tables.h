#pragma once
// The tables a writer has reached, by address, so that a table reached twice
// (shared, or a cycle) is known.
//
// A bit per 8 bytes of each 4 KB page of addresses that holds a table: a
// table's header is far larger than 8 bytes, so two tables never share a
// bit. The pages are found by a multiplicative hash of their number, which
// spreads any layout of the heap evenly, and the last page is kept at hand:
// a document's tables, made one after another, lie in few pages, and the
// writer walks them in the order they were made. All of it is small enough
// to stay in the cache (64 bytes a page). A set of slots indexed by the
// address bits themselves kept that order too, but tables of pages that lay
// a multiple of its size apart met in the same slots, and where the heap
// laid them so, its probes ran through long chains.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qm2 {

class VisitedTables {
public:
    // Adds the address (never null); false when it was there already.
    bool insert(const void* table) {
        const auto address = reinterpret_cast<uintptr_t>(table);
        const uintptr_t page = address >> kPageBits;
        if (page != _lastPage) {
            _lastBits = bitsOf(page);
            _lastPage = page;
        }
        const size_t position = (address >> kGrainBits) & (kPositions - 1);
        uint64_t& word = _bits[_lastBits + position / 64];
        const uint64_t bit = uint64_t(1) << (position % 64);
        if ((word & bit) != 0)
            return false;
        word |= bit;
        return true;
    }

    // Forgets every table; the room stays for the next writer, up to a
    // bound past which it is given back.
    void clear() {
        if (_pages.size() > kKeptPages) {
            std::vector<Page>().swap(_pages);
            std::vector<uint64_t>().swap(_bits);
        } else {
            if (_count > 0)
                std::fill(_pages.begin(), _pages.end(), Page{});
            _bits.clear();
        }
        _count = 0;
        _lastPage = kNoPage;
    }

private:
    static constexpr int kPageBits = 12;
    static constexpr int kGrainBits = 3;
    static constexpr size_t kPositions = size_t(1) << (kPageBits - kGrainBits);
    static constexpr size_t kWordsPerPage = kPositions / 64;
    static constexpr size_t kKeptPages = size_t(1) << 16;
    // No table lies in the page of address 0, nor at the top of the address space.
    static constexpr uintptr_t kNoPage = 0;

    struct Page {
        uintptr_t number = kNoPage;
        size_t bits = 0;  // where its words start in _bits
    };

    size_t slot(uintptr_t page) const {
        return static_cast<size_t>((static_cast<uint64_t>(page) * 0x9E3779B97F4A7C15ull) >> _shift);
    }

    // The index of the page's first word, the page added (all clear) if new.
    size_t bitsOf(uintptr_t page) {
        if ((_count + 1) * 2 > _pages.size())
            grow();
        const size_t mask = _pages.size() - 1;
        for (size_t i = slot(page);; i = (i + 1) & mask) {
            Page& entry = _pages[i];
            if (entry.number == page)
                return entry.bits;
            if (entry.number == kNoPage) {
                entry.number = page;
                entry.bits = _bits.size();
                _bits.resize(_bits.size() + kWordsPerPage, 0);
                ++_count;
                return entry.bits;
            }
        }
    }

    void grow() {
        std::vector<Page> old(_pages.empty() ? 64 : _pages.size() * 2);
        old.swap(_pages);
        _shift = 64;
        for (size_t size = _pages.size(); size > 1; size /= 2)
            --_shift;
        const size_t mask = _pages.size() - 1;
        for (const Page& entry : old) {
            if (entry.number == kNoPage)
                continue;
            size_t i = slot(entry.number);
            while (_pages[i].number != kNoPage)
                i = (i + 1) & mask;
            _pages[i] = entry;
        }
    }

    std::vector<Page> _pages;  // open addressing, a power of two long
    std::vector<uint64_t> _bits;  // kWordsPerPage words for each page in use
    size_t _count = 0;
    int _shift = 64;  // 64 less the bits of _pages' size
    uintptr_t _lastPage = kNoPage;
    size_t _lastBits = 0;
};

}  // namespace qm2
