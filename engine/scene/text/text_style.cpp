/*
 * Renders a text style as one line of text: dump appends the fields in a fixed order and gets the
 * alignment words from the two name functions.
 */
#include "engine/scene/text/text_style.h"

#include <sstream>

#include "engine/res/res_font.h"

namespace engine {

// The table is indexed by the enum value, so its order must follow HorizontalAlign; the range
// check comes first because a style can hold any 32-bit value, and 7 gives "unknown".
const char* horizontalAlignName(int value) {
    static const char* const kNames[] = {"default", "left", "middle", "right"};
    return value >= 0 && value < 4 ? kNames[value] : "unknown";
}

const char* verticalAlignName(int value) {
    static const char* const kNames[] = {"default", "baseline", "top", "middle", "bottom"};
    return value >= 0 && value < 5 ? kNames[value] : "unknown";
}

std::string TextStyle::dump(const TextStyle& style, bool onlyChanged) {
    std::ostringstream out;
    // Later fields bring their own leading space, so a dump that skips this one starts with a
    // space.
    if (!onlyChanged || style.hAlign != HALIGN_DEFAULT)
        out << "hAlign=" << horizontalAlignName(style.hAlign);
    if (!onlyChanged || style.vAlign != VALIGN_DEFAULT)
        out << " vAlign=" << verticalAlignName(style.vAlign);
    if (!onlyChanged || style.multiline)
        out << " " << (style.multiline ? "multiline" : "singleline");
    if (!onlyChanged || style.breakLongWords)
        out << " breakLongWords=" << (style.breakLongWords ? 1 : 0);
    if (!onlyChanged || style.kerning)
        out << " kerning=" << style.kerning;
    if (!onlyChanged || style.linesOffset)
        out << " linesOffset=" << style.linesOffset;
    if (!onlyChanged || style.fontSize)
        out << " fontSize=" << style.fontSize;
    if (!onlyChanged || style.outline != 0.0f)
        out << " outline=" << style.outline;
    // Tested apart from onlyChanged: a null font is left out even of a full dump.
    if (style.font)
        out << " font='" << style.font->getName() << "'";
    return out.str();
}

}  // namespace engine
