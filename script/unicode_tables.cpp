/*
 * Answers whether a code point belongs to a class, what it maps to and how many columns it takes.
 * All lookups go through one binary search over sorted entries; contains tests its result for
 * null, and map applies the delta of the entry found. The tables wrap arrays that the .inc file
 * defines inside the unnamed namespace, so other code reaches them just through the wrappers.
 */
#include "script/unicode_tables.h"

namespace script::unicode {
namespace {

#include "script/unicode_tables.inc"

// Entries must be sorted by first and must not overlap, because a single candidate is checked.
// Each step must be nonzero, as it is a divisor.
template <class Entry>
const Entry* find(const Entry* entries, size_t size, uint32_t c) {
    size_t low = 0, high = size;
    while (low < high) {  // last entry whose first <= c
        size_t mid = low + (high - low) / 2;
        if (entries[mid].first <= c)
            low = mid + 1;
        else
            high = mid;
    }
    // No entry starts at or below c, which also covers an empty table; low - 1 would wrap around
    // here.
    if (low == 0)
        return nullptr;
    const Entry* e = &entries[low - 1];
    // With first 0x100 and step 2, 0x102 belongs to the entry and 0x101 does not.
    if (c > e->last || (c - e->first) % e->step != 0)
        return nullptr;
    return e;
}

// N is deduced from the array, so the size follows the data.
template <size_t N>
constexpr RangeTable rangeTable(const RangeEntry (&entries)[N]) {
    return RangeTable{entries, N};
}
template <size_t N>
constexpr MappingTable mappingTable(const MappingEntry (&entries)[N]) {
    return MappingTable{entries, N};
}

}  // namespace

bool contains(const RangeTable& table, uint32_t c) { return find(table.entries, table.size, c) != nullptr; }

uint32_t map(const MappingTable& table, uint32_t c) {
    const MappingEntry* e = find(table.entries, table.size, c);
    // The sum is signed and 64 bits wide so that a negative delta works: 0x61 with delta -32 gives
    // 0x41.
    return e ? static_cast<uint32_t>(static_cast<int64_t>(c) + e->delta) : c;
}

// constinit has the tables ready before any dynamic initialisation, so static initialisers
// elsewhere can use them.
constinit const MappingTable kToLower = mappingTable(kToLowerEntries);
constinit const MappingTable kToUpper = mappingTable(kToUpperEntries);
constinit const MappingTable kToTitle = mappingTable(kToTitleEntries);
constinit const MappingTable kToFold = mappingTable(kToFoldEntries);
constinit const RangeTable kWide = rangeTable(kWideEntries);
constinit const RangeTable kAmbiguous = rangeTable(kAmbiguousEntries);
constinit const RangeTable kExtend = rangeTable(kExtendEntries);
constinit const RangeTable kIgnorable = rangeTable(kIgnorableEntries);
constinit const RangeTable kAlpha = rangeTable(kAlphaEntries);
constinit const RangeTable kControl = rangeTable(kControlEntries);
constinit const RangeTable kDigit = rangeTable(kDigitEntries);
constinit const RangeTable kGraphic = rangeTable(kGraphicEntries);
constinit const RangeTable kLowercase = rangeTable(kLowercaseEntries);
constinit const RangeTable kPunctuation = rangeTable(kPunctuationEntries);
constinit const RangeTable kSpace = rangeTable(kSpaceEntries);
constinit const RangeTable kUppercase = rangeTable(kUppercaseEntries);
constinit const RangeTable kNumber = rangeTable(kNumberEntries);
constinit const RangeTable kHexDigit = rangeTable(kHexDigitEntries);

// The order of the tests settles overlaps: a code point that is both ambiguous and an extender
// gets width 1 or 2, not 0.
int width(uint32_t c, bool ambiguousIsWide) {
    if (contains(kWide, c))
        return 2;
    if (contains(kAmbiguous, c))
        return ambiguousIsWide ? 2 : 1;
    if (contains(kExtend, c) || contains(kIgnorable, c))
        return 0;
    return 1;
}

}  // namespace script::unicode
