/*
 * Decodes and encodes UTF-8 and converts between character positions and byte offsets. The
 * position functions do not decode: they treat each byte that is not a continuation byte as the
 * start of a character, so malformed text is walked as well. characterRange builds on
 * characterPlace, which steps with nextLead and previousLead.
 */
#include "script/utf8_text.h"

namespace script::utf8_text {

// Needs s < end, since the first byte is read unchecked. Returns the place after the sequence, or
// null with code left unset.
const char* decode(const char* s, const char* end, uint32_t& code, Decoding strength) {
    // The least value for each count of continuation bytes; it rejects overlong forms such as C0
    // 80, which yields 0 where 0x80 is the minimum.
    static const uint32_t kMinimum[] = {0, 0x80, 0x800, 0x10000, 0x200000, 0x4000000};
    unsigned int c = static_cast<unsigned char>(*s);
    if (c < 0x80) {
        code = c;
        return s + 1;
    }
    if (isContinuation(static_cast<unsigned char>(c)) || c >= 0xFE)
        return nullptr;
    uint32_t value = 0;
    int count = 0;
    // Each shift brings the next length bit of the lead byte to 0x40, one for each continuation
    // byte.
    for (; c & 0x40; c <<= 1) {
        ++count;
        if (s + count >= end || !isContinuation(static_cast<unsigned char>(s[count])))
            return nullptr;
        value = (value << 6) | (static_cast<unsigned char>(s[count]) & 0x3F);
    }
    // Adds the lead byte's payload, already shifted left by count. For E2 82 AC, value is 0xAC, c
    // & 0x7F is 8, and 8 << 10 makes it 0x20AC.
    value |= static_cast<uint32_t>(c & 0x7F) << (count * 5);
    if (value > 0x7FFFFFFFu || value < kMinimum[count])
        return nullptr;
    if (strength == Decoding::Strict && (value > 0x10FFFFu || (value >= 0xD800u && value <= 0xDFFFu)))
        return nullptr;
    code = value;
    return s + count + 1;
}

// A failure gives 0, the same as a real NUL character.
uint32_t decodeLenient(const char* s, const char* end) {
    uint32_t code = 0;
    return decode(s, end, code) ? code : 0;
}

void append(std::string& out, uint32_t x) {
    if (x < 0x80) {
        out.push_back(static_cast<char>(x));
        return;
    }
    char buffer[8];
    int n = 0;
    // The largest value the lead byte can still hold; it halves with each continuation byte.
    // 0x20AC stores AC, then 82, leaving 2, and the lead becomes E2.
    uint32_t fitsInFirst = 0x3F;
    do {
        buffer[7 - n++] = static_cast<char>(0x80 | (x & 0x3F));
        x >>= 6;
        fitsInFirst >>= 1;
    } while (x > fitsInFirst);
    buffer[7 - n] = static_cast<char>((~fitsInFirst << 1) | x);
    out.append(buffer + 7 - n, static_cast<size_t>(n) + 1);
}

size_t nextLead(const char* s, size_t len, size_t p) {
    ++p;
    while (p < len && isContinuation(static_cast<unsigned char>(s[p])))
        ++p;
    return p;
}

// Needs p > 0, because p is lowered before any test.
size_t previousLead(const char* s, size_t p) {
    --p;
    while (p > 0 && isContinuation(static_cast<unsigned char>(s[p])))
        --p;
    return p;
}

// Positions count from 1, or from the end when negative. In a three-byte text of a one-byte and a
// two-byte character, 2 and -1 give 1, 3 gives the end, and 4 gives kNoPlace.
size_t characterPlace(const char* s, size_t len, int32_t k) {
    if (k > 0) {
        size_t p = 0;
        while (--k > 0) {
            if (p >= len)
                return kNoPlace;
            p = nextLead(s, len, p);
        }
        return p;
    }
    if (k < 0) {
        size_t p = len;
        // Widened first, as INT32_MIN has no positive int32_t.
        for (int64_t steps = -static_cast<int64_t>(k); steps > 0; --steps) {
            if (p == 0)
                return kNoPlace;
            p = previousLead(s, p);
        }
        return p;
    }
    return kNoPlace;
}

// The bytes of characters i to j inclusive, clamped to the text. begin can exceed end when i lies
// after j.
ByteRange characterRange(const char* s, size_t len, int32_t i, int32_t j) {
    size_t begin = characterPlace(s, len, i);
    if (begin == kNoPlace)
        begin = i > 0 ? len : 0;
    size_t end = characterPlace(s, len, j);
    if (end == kNoPlace)
        end = j > 0 ? len : 0;
    else if (end < len)
        end = nextLead(s, len, end);
    return ByteRange{begin, end};
}

// Needs p within the text; a character that p cuts through is counted.
size_t charactersBefore(const char* s, size_t p) {
    size_t count = 0;
    for (size_t i = 0; i < p; ++i)
        if (!isContinuation(static_cast<unsigned char>(s[i])))
            ++count;
    return count;
}

}  // namespace script::utf8_text
