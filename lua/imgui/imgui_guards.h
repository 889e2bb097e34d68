#pragma once
// The checks that stand between a script and the library's assertions:
// each raises a Lua error ("ImGui: ...") where the library would stop the
// process, and does nothing for a correct call.
#include <imgui.h>
#include <imgui_internal.h>
#include <lua.hpp>

namespace lua::imgui {

inline ImGuiContext& context() { return *ImGui::GetCurrentContext(); }
inline ImGuiWindow& window() { return *ImGui::GetCurrentContext()->CurrentWindow; }

[[noreturn]] void refuse(lua_State* L, const char* what);
inline void require(lua_State* L, bool ok, const char* what) {
    if (!ok)
        refuse(L, what);
}

// The current window's stacks are balanced and the scopes the script began
// in it are closed (imgui_scopes.h); `inMenuBar` as windowEndMismatch.
void requireWindowMayEnd(lua_State* L, bool inMenuBar = false);
// The current window may end: it is not the implicit one, it may end, and
// it is a child window exactly when `child`, and a list box's exactly when
// `listBox`.
void requireWindowEnd(lua_State* L, bool child, bool listBox = false);
// The current window is a popup (EndPopup, EndMenu, EndCombo).
void requirePopupEnd(lua_State* L);
// Marks the current window as used before a child window is begun by a
// numeric id, which does not: the library hides the implicit window when
// unused at the end of the frame, and the visible child it then cannot
// reach stops the process.
inline void useParentWindow() { ImGui::GetCurrentWindow(); }
// Begin of a window the context does not have yet while a modal popup is
// open: the library places a new window behind the modal, and stops the
// process when the modal has not been shown yet (the frame it opens).
void requireNewWindowBesideModal(lua_State* L, const char* name);
// The window of this name, when the context has one, is a modal popup's
// exactly when `modal`: the library keeps one window for a name and stops
// the process when a popup's window is begun as another kind.
void requireWindowKind(lua_State* L, const char* name, bool modal);
// A colour index of ImGui.Col.
void requireColourIndex(lua_State* L, int index);
// Slider and drag flags the library takes (no bits of its old power argument).
void requireSliderFlags(lua_State* L, int flags);

}  // namespace lua::imgui
