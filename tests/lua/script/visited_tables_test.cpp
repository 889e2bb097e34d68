// The writer's set of reached tables: every address is new once and known
// after, whatever the layout of the addresses, across its growth and clears.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <vector>

#include "lua/script/visited_tables.h"

namespace {

const void* at(uintptr_t address) { return reinterpret_cast<const void*>(address); }

// Inserts every address twice over (all of them, then all again) and expects
// each new the first time only.
void expectEachNewOnce(qm2::VisitedTables& set, const std::vector<uintptr_t>& addresses) {
    for (const uintptr_t address : addresses)
        ASSERT_TRUE(set.insert(at(address))) << std::hex << address;
    for (const uintptr_t address : addresses)
        ASSERT_FALSE(set.insert(at(address))) << std::hex << address;
}

struct Layout {
    const char* name;
    std::vector<uintptr_t> addresses;
};

std::vector<Layout> layouts() {
    std::vector<Layout> all;
    // A document's tables, made one after another in an arena's pages.
    Layout dense{"64-byte blocks in a row", {}};
    for (uintptr_t i = 0; i < 70000; ++i)
        dense.addresses.push_back(0x7f0000000000 + i * 64);
    all.push_back(dense);
    // Neighbours 8 bytes apart: every bit of a page, across its words.
    Layout packed{"8-byte neighbours over three pages", {}};
    for (uintptr_t i = 0; i < 3 * 512; ++i)
        packed.addresses.push_back(0x5000 + i * 8);
    all.push_back(packed);
    // Pages a power of two apart, which meet in one place of any table
    // indexed by the address bits.
    Layout strided{"one table a page, pages 2 MB apart", {}};
    for (uintptr_t i = 0; i < 20000; ++i)
        strided.addresses.push_back(0x560000000000 + i * (uintptr_t(1) << 21) + (i % 7) * 56);
    all.push_back(strided);
    // Addresses anywhere, a few sharing a page.
    Layout scattered{"scattered", {}};
    std::mt19937_64 random(7);
    std::set<uintptr_t> seen;
    while (scattered.addresses.size() < 30000) {
        const uintptr_t address = ((random() % (uintptr_t(1) << 47)) | 0x1000) & ~uintptr_t(7);
        if (seen.insert(address >> 3).second)
            scattered.addresses.push_back(address);
    }
    all.push_back(scattered);
    return all;
}

TEST(VisitedTables, KnowsEachAddressAfterItsFirstInsertWhateverTheLayout) {
    for (const Layout& layout : layouts()) {
        SCOPED_TRACE(layout.name);
        qm2::VisitedTables set;
        expectEachNewOnce(set, layout.addresses);
    }
}

TEST(VisitedTables, ForgetsEverythingAtAClearAndWorksAgainAfter) {
    qm2::VisitedTables set;
    for (const Layout& layout : layouts()) {
        SCOPED_TRACE(layout.name);
        expectEachNewOnce(set, layout.addresses);
        set.clear();
        // Again after the clear, which kept the room of the layout before.
        expectEachNewOnce(set, layout.addresses);
        set.clear();
    }
}

TEST(VisitedTables, TellsAnAddressFromItsNeighboursInOtherPages) {
    // The same place in pages next to each other and far apart, interleaved,
    // so that the page kept at hand changes at every insert.
    qm2::VisitedTables set;
    const std::vector<uintptr_t> pages = {0x1000, 0x2000, 0x7ffff000, 0x80000000, 0x7f0000001000};
    for (const uintptr_t offset : {0x0, 0x8, 0x1f8, 0x200, 0xff8}) {
        for (const uintptr_t page : pages)
            EXPECT_TRUE(set.insert(at(page + offset))) << std::hex << page + offset;
        for (const uintptr_t page : pages)
            EXPECT_FALSE(set.insert(at(page + offset))) << std::hex << page + offset;
    }
}

}  // namespace
