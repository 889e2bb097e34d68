#pragma once
// Constant Unicode 14.0.0 tables: case mappings, display widths, grapheme
// extenders and the character classes of the pattern matcher. Each table is a
// sorted array of entries; a code point c belongs to an entry when
// first <= c <= last and (c - first) is a multiple of step.
#include <cstddef>
#include <cstdint>

namespace script::unicode {

struct RangeEntry {
    uint32_t first, last, step;
};
struct MappingEntry {
    uint32_t first, last, step;
    int32_t delta;
};

struct RangeTable {
    const RangeEntry* entries;
    size_t size;
};
struct MappingTable {
    const MappingEntry* entries;
    size_t size;
};

// Binary search; at most about ten probes.
bool contains(const RangeTable& table, uint32_t c);
// The mapped code point, or c itself when the table does not hold it.
uint32_t map(const MappingTable& table, uint32_t c);

extern const MappingTable kToLower, kToUpper, kToTitle, kToFold;
extern const RangeTable kWide, kAmbiguous, kExtend, kIgnorable;
extern const RangeTable kAlpha, kControl, kDigit, kGraphic, kLowercase, kPunctuation, kSpace, kUppercase, kNumber,
    kHexDigit;

// Display width: 2 wide, ambiguous 2 or 1, 0 for extenders and ignorables, else 1.
int width(uint32_t c, bool ambiguousIsWide);

}  // namespace script::unicode
