#pragma once
// The characters a font lacks, told once each. Every layout asks the font
// for every character of its text, and a text is laid out again whenever it
// changes, so a lack is logged the first time a character is met in that
// font, as one warning line that names the font and the character, and
// never again; after kMostTold characters one line says that the font lacks
// more, which are not told. Main thread only, as the layout.
#include <cstdint>
#include <string>
#include <unordered_set>

namespace engine {

class MissingGlyphs {
public:
    static constexpr size_t kMostTold = 64;

    // `code` is the character as the layout reads it (its UTF-8 bytes,
    // first byte lowest); `instead` says what the text shows in its place
    // ("drawn as \"?\"", "left out"). The line:
    //   font '<font>' has no glyph for U+20AC "€": drawn as "?"
    void met(const std::string& font, uint32_t code, const char* instead);

private:
    std::unordered_set<uint32_t> _told;
};

}  // namespace engine
