#pragma once
// The inline tags of the tagged text field, written between braces in its
// text: colour changes ("{red}", "{#FF000080}"), blinking between two
// colours ("{blink(red,300,blue,700,100)}"), monospaced digits on and off
// ("{mono_dig}", "{/mono_dig}") and letter spacing ("{space 2}"). Tag names
// are case-sensitive and have their own colour table, apart from the scene
// API's colour names.
#include <cstdint>
#include <string_view>

#include "engine/core/color.h"

namespace engine {

// Two colours shown in turn for their durations (milliseconds), shifted by
// the phase.
struct TextBlink {
    Color color1 = Color::white();
    uint32_t duration1 = 500;
    Color color2 = Color(0, 0, 0, 0);
    uint32_t duration2 = 500;
    uint32_t phase = 0;

    // The colour shown at an engine time: colour 1 while (time + phase)
    // modulo the whole period is below duration 1, else colour 2. The period
    // is summed in 64 bits; a zero period shows colour 1 steadily.
    const Color& colorAt(int32_t engineTimeMs) const;
};

// What a tag's text asks for.
struct TextTag {
    enum class Kind { None, Color, MonoDigitsOn, MonoDigitsOff, Spacing, Blink };
    Kind kind = Kind::None;
    Color color;
    float spacing = 0;
    TextBlink blink;
};

// A colour name of the tag table, "#RRGGBB" or "#RRGGBBAA" (hexadecimal);
// false for any other text.
bool parseTagColor(std::string_view text, Color& color);

// The meaning of a tag's text (the characters between its braces).
TextTag parseTextTag(std::string_view text);

}  // namespace engine
