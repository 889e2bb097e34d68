#include <SDL_endian.h>
#include <SDL_stdinc.h>

#include <cstring>
#include <cwchar>
#include <stdexcept>

#include "engine/core/text.h"

namespace engine {

namespace {

static_assert(sizeof(wchar_t) == 4, "wide text is 32-bit characters");

constexpr const char* kUtf8Encoding = "UTF-8";

// The wide side of the conversions: 32-bit characters in the machine's byte
// order. "UCS-4-INTERNAL" is SDL's own name for it, but an SDL built on the
// C library's iconv does not know that name; the explicit-order UTF-32 name
// means the same there. Chosen once, by what the converter accepts.
const char* wideEncoding() {
    static const char* const name = [] {
        const char* candidates[] = {
            "UCS-4-INTERNAL",
            SDL_BYTEORDER == SDL_LIL_ENDIAN ? "UTF-32LE" : "UTF-32BE",
        };
        for (const char* candidate : candidates) {
            SDL_iconv_t cd = SDL_iconv_open(kUtf8Encoding, candidate);
            if (cd != reinterpret_cast<SDL_iconv_t>(-1)) {
                SDL_iconv_close(cd);
                return candidate;
            }
        }
        return candidates[0];  // nothing works: the conversions report the failure
    }();
    return name;
}

// One converter, closed when the conversion ends in any way.
class Converter {
public:
    Converter(const char* to, const char* from) : _cd(SDL_iconv_open(to, from)) {
        if (_cd == reinterpret_cast<SDL_iconv_t>(-1))
            throw std::logic_error(std::string("can't convert text from ") + from + " to " + to);
    }
    ~Converter() { SDL_iconv_close(_cd); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    SDL_iconv_t get() const { return _cd; }

private:
    SDL_iconv_t _cd;
};

// Converts a run of bytes of known length. A character the converter cannot
// take is skipped as one input unit (one byte of UTF-8, one 32-bit wide
// character), so the rest of the text still arrives and wide input stays
// aligned; an incomplete sequence at the very end is dropped. The ready-made
// whole-string conversion of SDL is not used because it gives up on the rest
// of the text after some broken sequences and skips single bytes of wide text.
std::string convert(const char* to, const char* from, const char* in, size_t inBytes,
                    size_t inputUnit) {
    Converter converter(to, from);
    // UTF-8 grows to at most four bytes per byte as wide text, wide text
    // shrinks to at most four bytes per character as UTF-8.
    std::string out(inBytes * (inputUnit == 1 ? 4 : 1) + 4, '\0');
    size_t used = 0;
    while (inBytes > 0) {
        char* outPtr = out.data() + used;
        size_t outLeft = out.size() - used;
        const size_t rc = SDL_iconv(converter.get(), &in, &inBytes, &outPtr, &outLeft);
        used = size_t(outPtr - out.data());
        if (rc == SDL_ICONV_E2BIG) {
            out.resize(out.size() * 2);
        } else if (rc == SDL_ICONV_EILSEQ) {
            const size_t skip = inBytes < inputUnit ? inBytes : inputUnit;
            in += skip;
            inBytes -= skip;
        } else if (rc == SDL_ICONV_EINVAL) {
            break;
        } else if (rc == SDL_ICONV_ERROR) {
            throw std::logic_error(std::string("can't convert text from ") + from + " to " + to);
        }
    }
    out.resize(used);
    return out;
}

}  // namespace

const char* getNextUtf8Char(uint32_t& code, const char* position) {
    code = 0;
    const auto lead = static_cast<unsigned char>(*position);
    if (lead == 0)
        return position;
    code = lead;
    ++position;
    const int following = lead >= 0xE0 ? 2 : (lead >= 0xC0 ? 1 : 0);
    // A sequence cut short by the end of the text takes only what is there.
    for (int i = 1; i <= following && *position != '\0'; ++i, ++position)
        code |= uint32_t(static_cast<unsigned char>(*position)) << (8 * i);
    return position;
}

const char* getNextUtf8Char(int& code, const char* position) {
    uint32_t value = 0;
    const char* next = getNextUtf8Char(value, position);
    code = static_cast<int>(value);  // at most three bytes: always fits
    return next;
}

void appendUtf8Char(std::string& text, uint32_t code) {
    const auto lead = static_cast<unsigned char>(code);
    text.push_back(static_cast<char>(lead));
    int following = 0;
    if ((lead & 0xE0) == 0xE0)
        following = 2;
    else if ((lead & 0xC0) == 0xC0)
        following = 1;
    for (int i = 1; i <= following; ++i)
        text.push_back(static_cast<char>(code >> (8 * i)));
}

std::string wideToUtf8(const wchar_t* text) {
    if (text == nullptr)
        return {};
    return wideToUtf8(std::wstring(text));
}

std::string wideToUtf8(const std::wstring& text) {
    if (text.empty())
        return {};
    return convert(kUtf8Encoding, wideEncoding(), reinterpret_cast<const char*>(text.data()),
                   text.size() * sizeof(wchar_t), sizeof(wchar_t));
}

std::wstring utf8ToWide(const char* text) {
    if (text == nullptr)
        return {};
    return utf8ToWide(std::string(text));
}

std::wstring utf8ToWide(const std::string& text) {
    if (text.empty())
        return {};
    const std::string bytes = convert(wideEncoding(), kUtf8Encoding, text.data(), text.size(), 1);
    std::wstring wide(bytes.size() / sizeof(wchar_t), L'\0');
    std::memcpy(wide.data(), bytes.data(), wide.size() * sizeof(wchar_t));
    return wide;
}

}  // namespace engine
