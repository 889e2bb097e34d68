#pragma once
// Small text helpers: case-insensitive comparison, lower-casing, replacing,
// splitting, hexadecimal digits, the engine's UTF-8 character step and
// wide-text conversion.
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace engine {

// Compares two NUL-terminated texts with the ASCII letters a-z folded to
// A-Z (nothing else is folded). Bytes compare as signed values, so bytes
// 0x80 and above sort before all ASCII; a text that ends first is the
// smaller. Returns -1, 0 or 1. A null pointer counts as the empty text.
int compareNoCase(const char* a, const char* b);

// Strict weak ordering by compareNoCase, for sorting and ordered containers.
struct LessNoCase {
    bool operator()(const char* a, const char* b) const { return compareNoCase(a, b) < 0; }
    bool operator()(const std::string& a, const std::string& b) const {
        return compareNoCase(a.c_str(), b.c_str()) < 0;
    }
};

// A copy with every byte passed through the C library's tolower (current C locale).
std::string lower(const std::string& text);

// Replaces each occurrence of what, scanning from the start; the scan goes
// on after the inserted text, so replacements are never rescanned
// ("aaa", "aa" -> "b" gives "ba"). Throws std::invalid_argument when what is empty.
std::string replaceAll(const std::string& text, const std::string& what, const std::string& with);

// The pieces between occurrences of delimiter, in order, empty pieces left
// out. Throws std::invalid_argument when delimiter is empty.
std::vector<std::string> splitText(const std::string& text, const std::string& delimiter);

// The value of a hexadecimal digit (0-9, a-f, A-F); -1 for any other character.
int hexDigitValue(char c);

// Reads one character of a NUL-terminated UTF-8 text. The code receives the
// character's bytes, first byte in bits 0-7: a lead byte of 0xE0 or above
// takes three bytes (four-byte sequences are not supported), 0xC0-0xDF two,
// anything else one. Returns the position after the character. The step
// never passes the terminator: a sequence cut short by the end of the text
// takes only the bytes that remain, and at the terminator the code is 0 and
// the position is returned unchanged.
const char* getNextUtf8Char(uint32_t& code, const char* position);
const char* getNextUtf8Char(int& code, const char* position);

// Appends the character packed as getNextUtf8Char packs it: the low byte,
// then the next two when it has its top three bits set, or the next one
// when it has only its top two bits set.
void appendUtf8Char(std::string& text, uint32_t code);

// Conversions between 32-bit wide text and UTF-8 (through SDL's iconv).
// A null or empty input gives an empty result; the string forms convert the
// whole string, embedded NULs included. A character that cannot be converted
// is left out and the rest still arrives; a converter that cannot be opened
// throws std::logic_error.
std::string wideToUtf8(const wchar_t* text);
std::string wideToUtf8(const std::wstring& text);
std::wstring utf8ToWide(const char* text);
std::wstring utf8ToWide(const std::string& text);

// Moves a time forward (or backward, for a negative count) by milliseconds,
// keeping the nanoseconds within 0..999999999.
void addMilliseconds(timespec& time, int64_t milliseconds);

}  // namespace engine
