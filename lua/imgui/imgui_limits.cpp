/*
 * Checks script arguments against the limits of the header and refuses those beyond them. The
 * window checks read the current context's window list, the radius checks hand the value back so
 * that they can wrap an argument read, and the text check counts drawn glyphs.
 */
#include "lua/imgui/imgui_limits.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <string>

#include "lua/imgui/imgui_argument_checks.h"

namespace lua::imgui {
namespace {

void refuseWindow(Args& args, int bound) {
    refuseArgument(args, ("a context keeps at most " + std::to_string(bound) +
                          " windows, and ImGui forgets none: reuse the names of windows")
                             .c_str());
}

// Whether a glyph of the text is drawn (blanks and line ends are not, nor
// the bytes after the first of a character).
bool drawsGlyph(unsigned char c) { return (c & 0xC0) != 0x80 && c != ' ' && c != '\t' && c != '\n' && c != '\r'; }

}  // namespace

void requireWindowRoom(Args& args, const char* name) {
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    // At the limit a known name still passes, since Begin finds its window again and adds none.
    if (g.Windows.Size >= kMaxWindows && !ImGui::FindWindowByName(name))
        refuseWindow(args, kMaxWindows);
}

void requireWindowRoom(Args& args) {
    if (ImGui::GetCurrentContext()->Windows.Size >= kMaxAllWindows)
        refuseWindow(args, kMaxAllWindows);
}

float requireRadius(Args& args, float radius) {
    // Negated so that NaN, for which every comparison is false, is refused too.
    if (!(radius <= kMaxRadius))
        refuseArgument(args, "a radius or rounding is a number up to 1000000");
    return radius;
}

float radiusArgument(Args& args) { return requireRadius(args, args.num()); }
float optRadiusArgument(Args& args) { return requireRadius(args, args.optNum(0.0f)); }

void requireWrappedTextDrawable(Args& args, const char* text, bool wraps) {
    // A negative TextWrapPos means that no wrap position is pushed.
    if (!wraps && ImGui::GetCurrentContext()->CurrentWindow->DC.TextWrapPos < 0.0f)
        return;
    int glyphs = 0;
    // A two-byte character such as "é" counts once, and counting reaches 16001 at most before the
    // refusal.
    for (const char* at = text; *at; ++at)
        if (drawsGlyph(static_cast<unsigned char>(*at)) && ++glyphs > kMaxWrappedGlyphs)
            refuseArgument(args, "a wrapped text draws at most 16000 characters: show a longer one in parts");
}

}  // namespace lua::imgui
