#include "script/unicode_tables.h"

namespace script::unicode {
namespace {

#include "script/unicode_tables.inc"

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
    if (low == 0)
        return nullptr;
    const Entry* e = &entries[low - 1];
    if (c > e->last || (c - e->first) % e->step != 0)
        return nullptr;
    return e;
}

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
    return e ? static_cast<uint32_t>(static_cast<int64_t>(c) + e->delta) : c;
}

const MappingTable kToLower = mappingTable(kToLowerEntries);
const MappingTable kToUpper = mappingTable(kToUpperEntries);
const MappingTable kToTitle = mappingTable(kToTitleEntries);
const MappingTable kToFold = mappingTable(kToFoldEntries);
const RangeTable kWide = rangeTable(kWideEntries);
const RangeTable kAmbiguous = rangeTable(kAmbiguousEntries);
const RangeTable kExtend = rangeTable(kExtendEntries);
const RangeTable kIgnorable = rangeTable(kIgnorableEntries);
const RangeTable kAlpha = rangeTable(kAlphaEntries);
const RangeTable kControl = rangeTable(kControlEntries);
const RangeTable kDigit = rangeTable(kDigitEntries);
const RangeTable kGraphic = rangeTable(kGraphicEntries);
const RangeTable kLowercase = rangeTable(kLowercaseEntries);
const RangeTable kPunctuation = rangeTable(kPunctuationEntries);
const RangeTable kSpace = rangeTable(kSpaceEntries);
const RangeTable kUppercase = rangeTable(kUppercaseEntries);
const RangeTable kNumber = rangeTable(kNumberEntries);
const RangeTable kHexDigit = rangeTable(kHexDigitEntries);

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
