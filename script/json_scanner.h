#pragma once
// A fast reader of strict JSON text for documents that are well formed, as
// nearly all are: it hands the same events as RapidJSON's reader (with the
// iterative, in-place and numbers-as-text options of kJsonParseFlags) to a
// handler, without RapidJSON's generic streams and state machine. It accepts
// only text that RapidJSON accepts too; where it cannot be sure (an error, a
// lone surrogate escape, numbers RapidJSON might call too big) it stops and
// says so, and the caller parses the text again with RapidJSON, which gives
// the exact error and its offset. So it never needs to report errors itself.
//
// The handler gets Null(), Bool(b), String(s, n), Name(s, n) (a member's
// name, every byte of it: an escape may have put a NUL in), StartObject(),
// EndObject(), StartArray(), EndArray(), and numbers three ways: Integer(i)
// for a whole number of at most 15 digits, Double(d) for a number with a
// fraction or an exponent, read to its nearest double, and RawNumber(s, n)
// with the text of every other number. Any of them may return false to stop the scan. The
// text of a string or name stays in place through the scan and is followed
// by a quote or a NUL, so that C number conversions stop at its end: one
// without escapes is a view into the text, which the scan leaves as it is;
// one with escapes is decoded into room of the scan's own.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <system_error>

namespace qm2 {

namespace json_scan {

// The bytes that go on a plain run of a string: all but the quote, the
// backslash and the control characters (which include the terminating NUL).
struct PlainBytes {
    bool plain[256];
    constexpr PlainBytes() : plain() {
        for (int c = 0x20; c < 256; ++c)
            plain[c] = c != '"' && c != '\\';
    }
};
inline constexpr PlainBytes kPlain;

inline bool isDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

inline void skipSpace(const char*& p) {
    // Compact text has none: one comparison passes every other byte.
    while (static_cast<unsigned char>(*p) <= ' ' && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t'))
        ++p;
}

// The value of four hexadecimal digits, or -1.
inline int hex4(const char* p) {
    int value = 0;
    for (int i = 0; i < 4; ++i) {
        const char c = p[i];
        int digit = 0;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return -1;  // a NUL among them ends here too
        value = value * 16 + digit;
    }
    return value;
}

inline char* putUtf8(char* out, uint32_t code) {
    if (code < 0x80) {
        *out++ = static_cast<char>(code);
    } else if (code < 0x800) {
        *out++ = static_cast<char>(0xC0 | (code >> 6));
        *out++ = static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (code >> 12));
        *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (code & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (code >> 18));
        *out++ = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (code & 0x3F));
    }
    return out;
}

// Where the strings with escapes go, decoded: room for the whole text's
// length, taken when the first is met. A decoded string (and the NUL after
// it) is never longer than its text with the quotes, so every one keeps its
// place until the scan ends.
class DecodedTexts {
public:
    explicit DecodedTexts(size_t textLength) : _most(textLength + 1) {}
    char* next() {
        if (!_room) {
            _room = std::make_unique_for_overwrite<char[]>(_most);
            _end = _room.get();
        }
        return _end;
    }
    void used(char* end) { _end = end; }

private:
    size_t _most;
    std::unique_ptr<char[]> _room;
    char* _end = nullptr;
};

// Decodes the rest of a string whose first escape is at in, into out.
// Returns the end of the decoded text, which it follows with a NUL (the
// number readers of names stop there), and sets in past the closing quote;
// null when it cannot.
inline char* decodeEscaped(const char*& in, char* out) {
    for (;;) {
        const char c = *in;
        if (kPlain.plain[static_cast<unsigned char>(c)]) {
            *out++ = c;
            ++in;
            continue;
        }
        if (c == '"') {
            *out = '\0';
            ++in;
            return out;
        }
        if (c != '\\')
            return nullptr;  // a control character or the end of the text
        const char e = in[1];
        in += 2;
        switch (e) {
            case '"': *out++ = '"'; break;
            case '\\': *out++ = '\\'; break;
            case '/': *out++ = '/'; break;
            case 'b': *out++ = '\b'; break;
            case 'f': *out++ = '\f'; break;
            case 'n': *out++ = '\n'; break;
            case 'r': *out++ = '\r'; break;
            case 't': *out++ = '\t'; break;
            case 'u': {
                const int code = hex4(in);
                if (code < 0)
                    return nullptr;
                in += 4;
                if (code < 0xD800 || code > 0xDFFF) {
                    out = putUtf8(out, static_cast<uint32_t>(code));
                    break;
                }
                // Only a high surrogate followed by a low one is taken here.
                if (code > 0xDBFF || in[0] != '\\' || in[1] != 'u')
                    return nullptr;
                const int low = hex4(in + 2);
                if (low < 0xDC00 || low > 0xDFFF)
                    return nullptr;
                in += 6;
                out = putUtf8(out, ((static_cast<uint32_t>(code) - 0xD800) << 10 | (low - 0xDC00)) + 0x10000);
                break;
            }
            default: return nullptr;
        }
    }
}

// The rest of readString for a string with an escape at q (out of line: few
// strings have one, and the plain way is read inline).
[[gnu::noinline]] inline bool readEscapedString(const char*& p, const char* q, const char*& text, size_t& length,
                                                DecodedTexts& decoded) {
    char* const start = decoded.next();
    const size_t plain = static_cast<size_t>(q - p);
    std::memcpy(start, p, plain);
    p = q;
    char* end = decodeEscaped(p, start + plain);
    if (!end)
        return false;
    decoded.used(end + 1);
    text = start;
    length = static_cast<size_t>(end - start);
    return true;
}

// Reads the string whose opening quote is just before p: its text and
// length, with p past the closing quote. False when it cannot.
inline bool readString(const char*& p, const char*& text, size_t& length, DecodedTexts& decoded) {
    const char* q = p;
    while (kPlain.plain[static_cast<unsigned char>(*q)])
        ++q;
    if (*q == '"') [[likely]] {
        text = p;
        length = static_cast<size_t>(q - p);
        p = q + 1;
        return true;
    }
    if (*q != '\\')
        return false;
    return readEscapedString(p, q, text, length, decoded);
}

// Exact powers of ten: a double holds each of them exactly.
inline constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                          1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Reads the number at p and hands it over. False when the text is no number
// or one that RapidJSON might refuse (it refuses integer parts of about 308
// digits and more, and positive exponents above 308), or when the handler
// stops.
template <class Handler>
bool readNumber(const char*& p, Handler& handler) {
    const char* const start = p;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    uint64_t mantissa = 0;
    int digits = 0;  // in the mantissa, leading zeros included
    if (*p == '0') {
        ++p;
        digits = 1;
    } else if (isDigit(*p)) {
        for (; digits < 19 && isDigit(*p); ++p, ++digits)
            mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
        for (; isDigit(*p); ++p)
            if (++digits > 300)
                return false;
    } else {
        return false;
    }
    const int integerDigits = digits;
    int exponent = 0;
    bool plainInteger = true;
    if (*p == '.') {
        ++p;
        if (!isDigit(*p))
            return false;
        plainInteger = false;
        for (; digits < 19 && isDigit(*p); ++p, ++digits, --exponent)
            mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
        for (; isDigit(*p); ++p)
            ++digits;
    }
    if (*p == 'e' || *p == 'E') {
        ++p;
        plainInteger = false;
        const bool negativeExponent = *p == '-';
        if (*p == '-' || *p == '+')
            ++p;
        if (!isDigit(*p))
            return false;
        int written = 0;
        int count = 0;
        for (; isDigit(*p); ++p)
            if (++count <= 4)
                written = written * 10 + (*p - '0');
        if (count > 4 || (!negativeExponent && written > 308))
            return false;
        exponent += negativeExponent ? -written : written;
    }
    if (plainInteger) {
        if (integerDigits > 15)
            return handler.RawNumber(start, static_cast<size_t>(p - start));
        const auto value = static_cast<int64_t>(mantissa);
        return handler.Integer(negative ? -value : value);
    }
    // A mantissa of at most 15 digits and a power of ten that a double holds
    // exactly: one rounding of one operation gives the nearest double.
    if (digits <= 15 && exponent >= -22 && exponent <= 22) {
        double value = static_cast<double>(mantissa);
        value = exponent < 0 ? value / kExactPowers[-exponent] : value * kExactPowers[exponent];
        return handler.Double(negative ? -value : value);
    }
    double value = 0;
    const auto read = std::from_chars(start, p, value);
    if (read.ec == std::errc() && read.ptr == p)
        return handler.Double(value);
    return handler.RawNumber(start, static_cast<size_t>(p - start));
}

inline bool readWord(const char*& p, const char* word, size_t length) {
    for (size_t i = 0; i < length; ++i)
        if (p[i] != word[i])
            return false;  // stops at the terminating NUL, which matches no letter
    p += length;
    return true;
}

}  // namespace json_scan

// Scans the NUL-terminated text of the length given, which it leaves as it
// is. True when the whole text was one well-formed value and every event was
// taken; false when the scan stopped, with the handler's events up to there.
template <int MaxDepth, class Handler>
bool scanJson(const char* text, size_t length, Handler& handler) {
    using namespace json_scan;
    DecodedTexts decoded(length);
    bool inObject[MaxDepth];
    int depth = 0;
    const char* p = text;
    skipSpace(p);
    for (;;) {
        // A value at p.
        switch (*p) {
            case '{':
                ++p;
                if (depth == MaxDepth || !handler.StartObject())
                    return false;
                inObject[depth++] = true;
                skipSpace(p);
                if (*p == '}') {
                    ++p;
                    --depth;
                    if (!handler.EndObject())
                        return false;
                    break;
                }
                goto key;
            case '[':
                ++p;
                if (depth == MaxDepth || !handler.StartArray())
                    return false;
                inObject[depth++] = false;
                skipSpace(p);
                if (*p == ']') {
                    ++p;
                    --depth;
                    if (!handler.EndArray())
                        return false;
                    break;
                }
                continue;
            case '"': {
                ++p;
                const char* s = nullptr;
                size_t n = 0;
                if (!readString(p, s, n, decoded) || !handler.String(s, n))
                    return false;
                break;
            }
            case 't':
                if (!readWord(p, "true", 4) || !handler.Bool(true))
                    return false;
                break;
            case 'f':
                if (!readWord(p, "false", 5) || !handler.Bool(false))
                    return false;
                break;
            case 'n':
                if (!readWord(p, "null", 4) || !handler.Null())
                    return false;
                break;
            case ' ':
            case '\n':
            case '\r':
            case '\t':
                // Space before a value is passed here, where it is met, so
                // that compact text never looks for it.
                skipSpace(p);
                continue;
            default:
                if (!readNumber(p, handler))
                    return false;
                break;
        }
        // After a value: the next one in its container, or the container's end.
        for (;;) {
            skipSpace(p);
            if (depth == 0)
                return *p == '\0';
            if (*p == ',') {
                ++p;
                if (inObject[depth - 1])
                    goto key;
                goto value;
            }
            if (inObject[depth - 1] ? *p != '}' : *p != ']')
                return false;
            ++p;
            --depth;
            if (!(inObject[depth] ? handler.EndObject() : handler.EndArray()))
                return false;
        }
    key:
        if (*p != '"') {
            skipSpace(p);
            if (*p != '"')
                return false;
        }
        {
            ++p;
            const char* s = nullptr;
            size_t n = 0;
            if (!readString(p, s, n, decoded) || !handler.Name(s, n))
                return false;
        }
        if (*p != ':') {
            skipSpace(p);
            if (*p != ':')
                return false;
        }
        ++p;
    value:;
    }
}

}  // namespace qm2
