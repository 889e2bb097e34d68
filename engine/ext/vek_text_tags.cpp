/*
 * Turns the text between a tag's braces into a TextTag, and picks the colour a blink shows at a
 * given time. parseTextTag tries the text as a colour first, then as one of the fixed words, then
 * by its prefix; text that fits nowhere leaves the kind at None. The arguments of a blink go
 * through the same colour parser as a plain colour tag, with the member defaults of TextBlink
 * standing in for what is left out or unreadable. Nothing here keeps state between calls.
 */
#include "engine/ext/vek_text_tags.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace engine {
namespace {

struct NamedColor {
    std::string_view name;
    Color color;
};

// Matched by exact comparison, so "Red" finds nothing. "alpha" is black with zero alpha, not a
// name for a channel.
constexpr NamedColor kTagColors[] = {
    {"red", Color(255, 0, 0)},          {"orange", Color(255, 165, 0)},      {"magenta", Color(255, 0, 255)},
    {"black", Color(0, 0, 0)},          {"blue", Color(0, 0, 255)},          {"green", Color(0, 128, 0)},
    {"white", Color(255, 255, 255)},    {"yellow", Color(255, 255, 0)},      {"alpha", Color(0, 0, 0, 0)},
    {"lightgray", Color(211, 211, 211)}, {"darkgray", Color(169, 169, 169)}, {"lightgreen", Color(144, 238, 144)},
    {"navy", Color(0, 0, 128)},         {"purple", Color(128, 0, 128)},      {"darkred", Color(139, 0, 0)},
    {"darkgreen", Color(0, 100, 0)},    {"darkblue", Color(0, 0, 139)},
};

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// An unsigned decimal number, the whole text (a leading sign accepted, the
// value taken modulo 2^32); the default for any other text, 0 for an empty one.
uint32_t numberArgument(std::string_view text, uint32_t fallback) {
    // An argument left empty is not one left out: "blink(red,,blue)" gives duration 1 as 0, not
    // 500, and so shows blue all the time.
    if (text.empty())
        return 0;
    size_t at = 0;
    bool negative = false;
    if (text[0] == '+' || text[0] == '-') {
        negative = text[0] == '-';
        at = 1;
    }
    if (at == text.size())
        return fallback;
    uint32_t value = 0;
    for (; at < text.size(); ++at) {
        if (text[at] < '0' || text[at] > '9')
            return fallback;
        value = value * 10u + uint32_t(text[at] - '0');
    }
    // Unsigned subtraction wraps: "-100" becomes 4294967196.
    return negative ? 0u - value : value;
}

Color colorArgument(std::string_view text, const Color& fallback) {
    Color color;
    return parseTagColor(text, color) ? color : fallback;
}

// The arguments of "blink(...)": each one from its first non-blank
// character to the next "," or ")", trailing blanks removed; one counts only
// when a separator follows it, and the list ends at the first ")".
bool parseBlink(std::string_view text, TextBlink& blink) {
    size_t at = text.find('(');
    if (at == std::string_view::npos)
        return false;
    ++at;
    std::string_view args[5];
    int count = 0;
    while (at < text.size()) {
        while (at < text.size() && isBlank(text[at]))
            ++at;
        const size_t end = text.find_first_of(",)", at);
        // An unclosed last argument is dropped: "blink(red,300" keeps red, while duration 1 stays
        // at 500.
        if (end == std::string_view::npos)
            break;
        std::string_view arg = text.substr(at, end - at);
        while (!arg.empty() && isBlank(arg.back()))
            arg.remove_suffix(1);
        // Arguments past the fifth are counted but not stored, which keeps the write inside the
        // array.
        if (count < 5)
            args[count] = arg;
        ++count;
        at = end + 1;
        if (text[end] == ')')
            break;
    }
    // Zero only when no separator follows the "(". "blink()" has one empty argument and so gives a
    // blink made of the defaults.
    if (count == 0)
        return false;
    const TextBlink defaults;
    blink.color1 = count > 0 ? colorArgument(args[0], defaults.color1) : defaults.color1;
    blink.duration1 = count > 1 ? numberArgument(args[1], defaults.duration1) : defaults.duration1;
    blink.color2 = count > 2 ? colorArgument(args[2], defaults.color2) : defaults.color2;
    blink.duration2 = count > 3 ? numberArgument(args[3], defaults.duration2) : defaults.duration2;
    blink.phase = count > 4 ? numberArgument(args[4], defaults.phase) : defaults.phase;
    return true;
}

}  // namespace

// With "blink(red,300,blue,700,100)" the period is 1000: at time 150 the sum is 250, so red; at
// 250 it is 350, so blue; at 950 it wraps to 50, red again. The result refers to a member and
// lives no longer than this TextBlink.
const Color& TextBlink::colorAt(int32_t engineTimeMs) const {
    const uint64_t period = uint64_t(duration1) + duration2;
    if (period == 0)
        return color1;
    const uint64_t t = (uint64_t(uint32_t(engineTimeMs)) + phase) % period;
    return t < duration1 ? color1 : color2;
}

// Writes `color` only when it returns true, so a caller's value survives a failed parse.
bool parseTagColor(std::string_view text, Color& color) {
    if (text.empty())
        return false;
    if (text[0] == '#') {
        if (text.size() != 7 && text.size() != 9)
            return false;
        // sscanf needs a terminated string, which a string_view does not promise.
        const std::string hex(text.substr(1));
        unsigned r = 0, g = 0, b = 0, a = 255;
        const int read = std::sscanf(hex.c_str(), "%02X%02X%02X%02X", &r, &g, &b, &a);
        if (read < 3)
            return false;
        color = Color(uint8_t(r), uint8_t(g), uint8_t(b), read == 4 ? uint8_t(a) : uint8_t(255));
        return true;
    }
    for (const NamedColor& named : kTagColors)
        if (named.name == text) {
            color = named.color;
            return true;
        }
    return false;
}

TextTag parseTextTag(std::string_view text) {
    TextTag tag;
    if (parseTagColor(text, tag.color)) {
        tag.kind = TextTag::Kind::Color;
    } else if (text == "mono_dig") {
        tag.kind = TextTag::Kind::MonoDigitsOn;
    } else if (text == "/mono_dig") {
        tag.kind = TextTag::Kind::MonoDigitsOff;
    } else if (text.starts_with("space ")) {
        tag.kind = TextTag::Kind::Spacing;
        const std::string number(text.substr(6));
        // strtof gives 0 where no number can be read, so the tag is then still a Spacing tag, with
        // spacing 0.
        tag.spacing = std::strtof(number.c_str(), nullptr);
    } else if (text.starts_with("blink(")) {
        // The kind is set only after the arguments were read; otherwise the tag stays None.
        if (parseBlink(text, tag.blink))
            tag.kind = TextTag::Kind::Blink;
    }
    return tag;
}

}  // namespace engine
