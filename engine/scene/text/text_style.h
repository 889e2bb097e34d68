#pragma once
// How a text is laid out and drawn: font resource, alignment, spacing,
// wrapping, size and the distance-field drawing parameters. A plain value,
// copied whole by text fields and into the line aligner.
#include <cstdint>
#include <string>

#include "engine/core/color.h"

namespace engine {

class ResFont;

class TextStyle {
public:
    // 32-bit, and any value is representable: scripts and files may hand out-of-range ones.
    enum HorizontalAlign : int32_t { HALIGN_DEFAULT = 0, HALIGN_LEFT = 1, HALIGN_MIDDLE = 2, HALIGN_RIGHT = 3 };
    enum VerticalAlign : int32_t {
        VALIGN_DEFAULT = 0,
        VALIGN_BASELINE = 1,
        VALIGN_TOP = 2,
        VALIGN_MIDDLE = 3,
        VALIGN_BOTTOM = 4
    };

    // Not owned; the font for the style's size is asked of it at layout time.
    ResFont* font = nullptr;
    HorizontalAlign hAlign = HALIGN_DEFAULT;
    VerticalAlign vAlign = VALIGN_DEFAULT;
    // Extra pixels between lines, on top of the font's baseline distance.
    int linesOffset = 0;
    // Extra pixels after every character.
    int kerning = 0;
    bool multiline = false;
    bool breakLongWords = false;
    // Multiplies the actor's colour for text outside coloured spans.
    Color color = Color::white();
    // Size in pixels the text is shown at; 0 keeps the font's own scale.
    int fontSize = 0;
    // Distance-field fonts only: outline amount, its colour and the edge threshold.
    float outline = 0.0f;
    Color outlineColor = Color::black();
    float weight = 0.5f;

    // "hAlign=... vAlign=... multiline|singleline breakLongWords=0|1 kerning=...
    // linesOffset=... fontSize=... outline=..." and " font='name'" when a font
    // is set; with onlyChanged only the fields that are not 0 or false.
    static std::string dump(const TextStyle& style, bool onlyChanged);
};

// "default", "left", "middle", "right"; "unknown" outside the range.
const char* horizontalAlignName(int value);
// "default", "baseline", "top", "middle", "bottom"; "unknown" outside the range.
const char* verticalAlignName(int value);

}  // namespace engine
