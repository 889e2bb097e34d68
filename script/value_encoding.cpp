/*
 * Turns numbers and strings into tag bytes with payloads, and such bytes back into tokens. The
 * writing side picks a compact form for the value, with writeSized supplying the byte count and
 * payload of the longer ones. The reading side moves one position through the message, a token for
 * each call to next, and throws through failRead when bytes run out. Both sides number strings of
 * two or more bytes in order of first appearance, so their listing rules must stay identical or
 * later references would name the wrong text.
 */
#include "script/value_encoding.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace qm2::encoding {

namespace {

// Up to 2^53 every whole number has a double of its own, so the casts in writeNumber lose nothing;
// 2^53 + 1 would already collapse onto 2^53.
constexpr double kTwoTo53 = 9007199254740992.0;
// The largest value four bytes hold, the widest payload that the string tags have room for.
constexpr uint64_t kMaxListIndex = 0xFFFFFFFFu;

}  // namespace

void failRead(const char* part) {
    std::string text(kReadErrorPrefix);
    text += part;
    throw std::runtime_error(text);
}

// The do loop runs once even for 0, so the payload is never empty. With base 4, the value 300
// (0x012C) gives tag 6 and the bytes 2C 01. A value of 2^56 or more would use base + 8, so the
// caller must own that many tags or bound the value first.
void writeSized(std::string& out, uint8_t base, uint64_t value) {
    char bytes[9];
    unsigned count = 0;
    do {
        bytes[1 + count++] = static_cast<char>(value & 0xFF);
        value >>= 8;
    } while (value != 0);
    bytes[0] = static_cast<char>(base + count);
    out.append(bytes, count + 1);
}

// Infinity equals its own truncation, so it is the 2^53 bound that sends it to the double form. As
// examples, 150 becomes the single byte 250, 151 becomes tag 5 and one byte, -26 becomes tag 13
// and one byte, and 0.5 takes nine bytes.
void writeNumber(std::string& out, double value) {
    // NaN fails both comparisons and so takes the double form.
    if (std::trunc(value) == value && std::fabs(value) <= kTwoTo53) {
        if (value == 0) {
            out.push_back(static_cast<char>(kZero));
            return;
        }
        if (value > 0) {
            const auto magnitude = static_cast<uint64_t>(value);
            if (magnitude <= kSmallIntegerMax)
                out.push_back(static_cast<char>(kSmallPositiveBase + magnitude));
            else
                writeSized(out, kPositiveFirst - 1, magnitude);
        } else {
            const auto magnitude = static_cast<uint64_t>(-value);
            if (magnitude <= -kSmallIntegerMin)
                out.push_back(static_cast<char>(kSmallNegativeBase + magnitude));
            else
                writeSized(out, kNegativeFirst - 1, magnitude);
        }
        return;
    }
    char bytes[9];
    bytes[0] = static_cast<char>(kDouble);
    // Shifting the bits out of an integer fixes the byte order of the message whatever the order
    // of the host.
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 8; ++i)
        bytes[1 + i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
    out.append(bytes, sizeof bytes);
}

void StringListWriter::write(std::string& out, std::string_view text) {
    if (text.empty()) {
        out.push_back(static_cast<char>(kEmptyString));
        return;
    }
    // Two bytes are as short as any reference, so one-byte strings stay out of the list; the
    // reader leaves them out too.
    if (text.size() == 1) {
        out.push_back(static_cast<char>(kShortStringBase + 1));
        out.push_back(text[0]);
        return;
    }
    // Both limits are checked before anything is appended or listed, so a throw here leaves the
    // output and the list as they were.
    if (text.size() > kMaxListIndex)
        throw std::length_error("serialize: string longer than 4294967295 bytes");
    const auto found = _indexes.find(text);
    if (found != _indexes.end()) {
        writeSized(out, kStringReferenceFirst - 1, found->second);
        return;
    }
    if (_indexes.size() >= kMaxListIndex)
        throw std::length_error("serialize: more than 4294967295 strings in one message");
    // A kept key must view the copy, not the caller's text. A deque does not move its elements
    // when it grows at the end, so earlier keys stay valid even for short strings stored inside
    // the string object.
    std::string_view key = text;
    if (_keepCopies)
        key = _copies.emplace_back(text);
    _indexes.emplace(key, static_cast<uint32_t>(_indexes.size()));
    if (text.size() <= 15)
        out.push_back(static_cast<char>(kShortStringBase + text.size()));
    else
        writeSized(out, kLongStringFirst - 1, text.size());
    out.append(text.data(), text.size());
}

// The subtraction cannot wrap: next has already found a tag inside the data, so the position is at
// most the size. Callers ask for at most 8 bytes, which keeps the largest shift at 56.
uint64_t TokenReader::readSized(unsigned byteCount, const char* part) {
    if (_data.size() - _position < byteCount)
        failRead(part);
    uint64_t value = 0;
    for (unsigned i = 0; i < byteCount; ++i)
        value |= static_cast<uint64_t>(static_cast<uint8_t>(_data[_position + i])) << (8 * i);
    _position += byteCount;
    return value;
}

Token TokenReader::next() {
    if (_position >= _data.size())
        failRead("type");
    Token token;
    const uint8_t tag = static_cast<uint8_t>(_data[_position++]);
    token.tag = tag;
    using Kind = Token::Kind;

    // The lower bounds are strict because the base tags mean something else: 39 is the empty
    // table, while 60 and 100 fall through to Nil. Tag 101 reads as 1, 250 as 150, 61 as -1 and 85
    // as -25.
    if (tag > kSmallPositiveBase && tag <= kSmallPositiveBase + kSmallIntegerMax) {
        token.kind = Kind::SmallInteger;
        token.integer = tag - kSmallPositiveBase;
    } else if (tag > kSmallNegativeBase && tag <= kSmallNegativeBase - kSmallIntegerMin) {
        token.kind = Kind::SmallInteger;
        token.integer = kSmallNegativeBase - tag;
    } else if (tag >= kPositiveFirst && tag < kPositiveFirst + 8) {
        token.kind = Kind::PositiveMagnitude;
        token.magnitude = readSized(tag - (kPositiveFirst - 1), "number+");
    } else if (tag >= kNegativeFirst && tag < kNegativeFirst + 8) {
        token.kind = Kind::NegativeMagnitude;
        token.magnitude = readSized(tag - (kNegativeFirst - 1), "number-");
    } else if (tag > kShortStringBase && tag < kStringReferenceFirst) {
        const size_t length = tag - kShortStringBase;
        if (_data.size() - _position < length)
            failRead("string length 2");
        token.kind = Kind::String;
        token.text = _data.substr(_position, length);
        _position += length;
        // The same threshold as in StringListWriter::write; listing a one-byte string here would
        // shift every later index by one.
        if (length >= 2)
            _strings.push_back(token.text);
    } else if (tag >= kLongStringFirst && tag < kLongStringFirst + 4) {
        const uint64_t length = readSized(tag - (kLongStringFirst - 1), "string marker");
        if (_data.size() - _position < length)
            failRead("string length");
        token.kind = Kind::String;
        token.text = _data.substr(_position, static_cast<size_t>(length));
        _position += static_cast<size_t>(length);
        if (length >= 2)
            _strings.push_back(token.text);
    } else if (tag >= kStringReferenceFirst && tag < kStringReferenceFirst + 4) {
        const uint64_t index = readSized(tag - (kStringReferenceFirst - 1), "string marker 3");
        // An index the list does not reach has no meaning; never look past the list.
        if (index >= _strings.size())
            failRead("string reference");
        token.kind = Kind::String;
        token.text = _strings[static_cast<size_t>(index)];
    } else if (tag >= kTableReferenceFirst && tag < kTableReferenceFirst + 4) {
        token.kind = Kind::TableReference;
        token.index = static_cast<uint32_t>(readSized(tag - (kTableReferenceFirst - 1), "table ready"));
    } else if (tag >= kDictionaryFirst && tag < kDictionaryFirst + 4) {
        failRead("dict");
    } else {
        switch (tag) {
            case kTrue: token.kind = Kind::True; break;
            case kFalse:
            case kEndOfTable:
            case kStartOfHash:
            case kEndOfArrayObject: token.kind = Kind::False; break;
            case kZero: token.kind = Kind::SmallInteger; break;
            case kDouble: {
                const uint64_t bits = readSized(8, "double");
                std::memcpy(&token.number, &bits, sizeof bits);
                token.kind = Kind::Double;
                break;
            }
            case kEmptyString: token.kind = Kind::String; break;
            case kHashTable: token.kind = Kind::HashTable; break;
            case kArrayTableFromOne:
                token.kind = Kind::ArrayTable;
                token.integer = 1;
                break;
            case kArrayTableFromZero:
                token.kind = Kind::ArrayTable;
                token.integer = 0;
                break;
            case kEmptyTable: token.kind = Kind::EmptyTable; break;
            case kArrayObject: token.kind = Kind::ArrayObject; break;
            case kEmptyArrayObject: token.kind = Kind::EmptyArrayObject; break;
            default: token.kind = Kind::Nil; break;  // nil and every unassigned tag
        }
    }
    return token;
}

}  // namespace qm2::encoding
