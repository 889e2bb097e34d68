#pragma once
// The text model of the UTF-8 module: lead and continuation bytes, the three
// decoding strengths, the generalised encoder and the walks over characters.
// Every walk is bounded by the string's end; nothing reads outside it.
#include <cstddef>
#include <cstdint>
#include <string>

namespace script::utf8_text {

enum class Decoding { Lax, Strict };

inline bool isContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Decodes one character at s (s < end). Returns the byte after it and sets
// code, or returns nullptr for an invalid sequence. Lax accepts surrogates and
// values up to 0x7FFFFFFF; Strict stops at 0x10FFFF and rejects surrogates.
const char* decode(const char* s, const char* end, uint32_t& code, Decoding strength = Decoding::Lax);

// Lenient decoding: an invalid sequence reads as code point 0.
uint32_t decodeLenient(const char* s, const char* end);

// Appends the shortest generalised UTF-8 form of the value (1 to 7 bytes).
void append(std::string& out, uint32_t code);

// Byte offset of the lead byte after offset p (p < len), or len.
size_t nextLead(const char* s, size_t len, size_t p);
// Byte offset of the lead byte before offset p (p > 0), or 0.
size_t previousLead(const char* s, size_t p);

constexpr size_t kNoPlace = static_cast<size_t>(-1);

// The character place rule: the byte offset where character k begins (len for
// index #characters + 1), or kNoPlace. k counts from the end when negative.
size_t characterPlace(const char* s, size_t len, int32_t k);

// Byte range [begin, end) of characters i..j; empty unless begin < end.
struct ByteRange {
    size_t begin, end;
    bool empty() const { return begin >= end; }
};
ByteRange characterRange(const char* s, size_t len, int32_t i, int32_t j);

// Number of characters (lead bytes) that start before byte offset p.
size_t charactersBefore(const char* s, size_t p);

}  // namespace script::utf8_text
