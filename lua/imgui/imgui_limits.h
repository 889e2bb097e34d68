#pragma once
// The quantities the library takes from a script, and the checks that keep
// larger ones from it. Past them the library stops the process (a focus
// order kept in 16 bits, vertices counted in 16-bit indices, a circle's
// segment table indexed by a radius cast to int) or runs out of time and
// memory (columns and draw channels allocated by count).
#include "lua/imgui/imgui_args.h"

namespace lua::imgui {

// Windows a context keeps (it forgets none): Begin makes no new window past
// kMaxWindows, and the windows the library names itself (child windows,
// popups, menus, combo and list boxes, tooltips) stop at kMaxAllWindows.
constexpr int kMaxWindows = 4096;
constexpr int kMaxAllWindows = 2 * kMaxWindows;
// The legacy columns and a draw list's channels.
constexpr int kMaxColumns = 64;
constexpr int kMaxChannels = 1024;
// A radius, a rounding or a scale that the library turns into a radius.
constexpr float kMaxRadius = 1.0e6f;
constexpr float kMaxFontScale = 100.0f;
// Glyphs one wrapped text may hold: the library reserves and writes four
// vertices for each glyph of a wrapped text in one go, whatever the window
// shows of it (it clips a wrapped text by lines only at a line break, and
// not at every one), and one reservation must stay within 16-bit indices.
constexpr int kMaxWrappedGlyphs = 16000;

// Begin of the window `name`: one the context keeps, or room for another.
void requireWindowRoom(Args& args, const char* name);
// A call that may make a window the library names: room for another.
void requireWindowRoom(Args& args);

// A radius or rounding up to kMaxRadius (a negative one draws a point or
// square corners, as the library does), returned; NaN is refused.
float requireRadius(Args& args, float radius);
// The next argument, so checked.
float radiusArgument(Args& args);
// The same, optional (0 when absent).
float optRadiusArgument(Args& args);

// The text a text function is about to show, when it wraps (TextWrapped,
// or any text under PushTextWrapPos): at most kMaxWrappedGlyphs glyphs.
void requireWrappedTextDrawable(Args& args, const char* text, bool wraps);

}  // namespace lua::imgui
