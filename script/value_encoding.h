#pragma once
// The compact binary value encoding shared by the Lua value serialiser and the
// value-tree codec: one tag byte per value and its payload, with per-message
// lists of strings and tables so that repeats are written once.
// This header holds what both codecs have in common: the tags, number and
// string writing, bounded reading of tags and payloads, and the error texts.
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qm2::encoding {

// Deepest nesting of tables and arrays that the writers produce and the
// readers accept; deeper input fails instead of exhausting the stack.
constexpr int kMaxNestingDepth = 200;

// The whole numbers written in one tag byte (-0 among them, as 0).
constexpr int kSmallIntegerMin = -25;
constexpr int kSmallIntegerMax = 150;

enum Tag : uint8_t {
    kUnassigned = 0,
    kNil = 1,
    kTrue = 2,
    kFalse = 3,
    kZero = 4,
    kPositiveFirst = 5,  // 5..12: magnitude of tag - 4 bytes
    kNegativeFirst = 13,  // 13..20: magnitude of tag - 12 bytes
    kDouble = 21,
    kEmptyString = 22,
    kLongStringFirst = 23,  // 23..26: length of tag - 22 bytes, then the bytes
    kDictionaryFirst = 27,  // 27..30: never supplied, always rejected
    kHashTable = 31,
    kEndOfTable = 32,
    kTableReferenceFirst = 33,  // 33..36: index of tag - 32 bytes
    kArrayTableFromOne = 37,
    kStartOfHash = 38,
    kEmptyTable = 39,
    kShortStringBase = 39,  // 40..54: tag - 39 bytes follow
    kStringReferenceFirst = 55,  // 55..58: index of tag - 54 bytes
    kArrayTableFromZero = 59,
    kSmallNegativeBase = 60,  // 61..85: the integer 60 - tag, down to kSmallIntegerMin
    kArrayObject = 86,
    kEndOfArrayObject = 87,
    kEmptyArrayObject = 88,
    kSmallPositiveBase = 100,  // 101..250: the integer tag - 100, up to kSmallIntegerMax
};

// The text every reader error starts with, followed by the failing part.
inline constexpr std::string_view kReadErrorPrefix = "unserialize error ";
// The writers' error for values the encoding cannot express.
inline constexpr const char* kUnsupportedTypes = "serialize: structure contains unsupported data types";
inline constexpr const char* kNestedTooDeeply = "serialize: structure nested too deeply";
inline constexpr const char* kInexactWholeNumber =
    "serialize: the value holds a whole number that a double cannot hold exactly (beyond 2^53 in magnitude)";
inline constexpr const char* kContainsCycle = "serialize: structure contains a cycle";

// Throws std::runtime_error("unserialize error " + part).
[[noreturn]] void failRead(const char* part);

// Appends tag base + n and the value in n little-endian bytes, n the fewest
// that hold it (at least one).
void writeSized(std::string& out, uint8_t base, uint64_t value);

// Appends a number in its shortest form: whole values up to 2^53 in magnitude
// as integers, everything else as the eight bytes of the double.
void writeNumber(std::string& out, double value);

// The writer's string list: strings of two or more bytes written literally
// get the next index; a repeat is written as a reference to that index.
// Without copies the written texts must outlive the list, which holds when
// the list lives only inside one writing call; with copies it keeps its own.
class StringListWriter {
public:
    explicit StringListWriter(bool keepCopies = true) : _keepCopies(keepCopies) {}

    void write(std::string& out, std::string_view text);

private:
    bool _keepCopies;
    std::deque<std::string> _copies;
    std::unordered_map<std::string_view, uint32_t> _indexes;
};

// What one tag and its payload stand for, before a codec turns it into its
// own kind of value.
struct Token {
    enum class Kind : uint8_t {
        Nil,
        True,
        False,  // also the markers 32, 38 and 87; the tag tells them apart
        SmallInteger,  // kSmallIntegerMin..kSmallIntegerMax, in `integer`
        PositiveMagnitude,  // tags 5..12, in `magnitude`
        NegativeMagnitude,  // tags 13..20, in `magnitude`
        Double,
        String,  // in `text`, a view into the message
        HashTable,  // 31
        ArrayTable,  // 37 and 59, the first array key in `integer`
        EmptyTable,  // 39
        TableReference,  // 33..36, the index in `index` (not yet checked)
        ArrayObject,  // 86
        EmptyArrayObject,  // 88
    };
    Kind kind = Kind::Nil;
    uint8_t tag = 0;
    int64_t integer = 0;
    uint64_t magnitude = 0;
    double number = 0;
    uint32_t index = 0;
    std::string_view text;
};

// Reads tokens from a message with every length checked against the bytes
// left. String references are resolved here against the message's string
// list, so both codecs share one set of rules and errors.
class TokenReader {
public:
    TokenReader(std::string_view data, size_t position) : _data(data), _position(position) {}

    Token next();
    size_t position() const { return _position; }

private:
    uint64_t readSized(unsigned byteCount, const char* part);

    std::string_view _data;
    size_t _position;
    std::vector<std::string_view> _strings;
};

}  // namespace qm2::encoding
