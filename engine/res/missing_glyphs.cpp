#include "engine/res/missing_glyphs.h"

#include <cstdio>

#include "engine/core/log.h"
#include "engine/core/text.h"
#include "engine/res/glyph.h"

namespace engine {
namespace {

// "U+20AC \"€\"" for a character that can be shown in the line; the code
// point alone for a control character, a quote or a backslash; the bytes
// for what is no UTF-8 character.
std::string named(uint32_t code) {
    const int point = unpackUtf8Code(code);
    char text[16];
    if (point < 0) {
        std::string bytes = "the bytes";
        for (uint32_t rest = code; rest != 0; rest >>= 8) {
            std::snprintf(text, sizeof text, " %02X", unsigned(rest & 0xff));
            bytes += text;
        }
        return bytes + " (no UTF-8 character)";
    }
    std::snprintf(text, sizeof text, "U+%04X", unsigned(point));
    std::string name = text;
    const bool shown = point >= 0x20 && point != 0x7F && !(point >= 0x80 && point < 0xA0) && point != '"' &&
                       point != '\\';
    if (shown) {
        name += " \"";
        appendUtf8Char(name, code);
        name += '"';
    }
    return name;
}

}  // namespace

void MissingGlyphs::met(const std::string& font, uint32_t code, const char* instead) {
    if (_told.size() > kMostTold || _told.count(code))
        return;
    if (_told.size() == kMostTold) {
        log::warning("font '%s' lacks more characters than the %zu told; the others are not told", font.c_str(),
                     kMostTold);
        _told.insert(code);
        return;
    }
    _told.insert(code);
    log::warning("font '%s' has no glyph for %s: %s", font.c_str(), named(code).c_str(), instead);
}

}  // namespace engine
