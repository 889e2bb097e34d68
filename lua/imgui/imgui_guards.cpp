/*
 * Tests the state of the current ImGui context and the arguments of a call, and turns a failed
 * test into a Lua error. The checks for ending a window run in layers: requireWindowEnd and
 * requirePopupEnd first settle which kind of window is current, then requireWindowMayEnd looks at
 * its scopes and stacks. No state is kept between calls.
 */
#include "lua/imgui/imgui_guards.h"

#include "engine/imgui/imgui_stack_check.h"
#include "lua/imgui/imgui_argument_checks.h"
#include "lua/imgui/imgui_scopes.h"

namespace lua::imgui {

void refuse(lua_State* L, const char* what) {
    luaL_error(L, "ImGui: %s", what);
    // luaL_error does not return although it is declared with an int result; this tells the
    // compiler so, as the noreturn declaration requires.
    __builtin_unreachable();
}

void requireWindowMayEnd(lua_State* L, bool inMenuBar) {
    // The scopes first: they name what is open, where the stacks' sizes
    // (a tab bar's id among them) only say that they differ.
    requireScopesClosedInWindow(L);
    if (const char* mismatch = engine::imgui::windowEndMismatch(inMenuBar))
        refuse(L, mismatch);
}

void requireWindowEnd(lua_State* L, bool child, bool listBox) {
    ImGuiContext& g = context();
    // The implicit window is the bottom entry of the stack, so a size of 1 means the script has no
    // window left to end.
    require(L, g.CurrentWindowStack.Size > 1, child ? "EndChild without BeginChild" : "End without Begin");
    // A submenu carries both the ChildWindow and the ChildMenu flag, so the first flag alone would
    // take it for a child window.
    const bool isChild = (window().Flags & ImGuiWindowFlags_ChildWindow) != 0 &&
                         (window().Flags & ImGuiWindowFlags_ChildMenu) == 0;
    if (child)
        require(L, isChild, "EndChild without BeginChild");
    else
        require(L, !isChild, "End inside a child window: EndChild first");
    if (!listBox)
        requireNotListBoxChild(L);
    requireWindowMayEnd(L);
}

void requirePopupEnd(lua_State* L) {
    ImGuiContext& g = context();
    require(L, g.CurrentWindowStack.Size > 1 && (window().Flags & ImGuiWindowFlags_Popup) != 0 &&
                   g.BeginPopupStack.Size > 0,
            "EndPopup, EndMenu or EndCombo without its Begin returning true");
    requireWindowMayEnd(L);
}

void requireNewWindowBesideModal(lua_State* L, const char* name) {
    const ImGuiContext& g = context();
    if (ImGui::FindWindowByName(name))
        return;
    bool modal = false;
    bool modalShown = false;
    for (const ImGuiPopupData& popup : g.OpenPopupStack)
        if (popup.Window && (popup.Window->Flags & ImGuiWindowFlags_Modal)) {
            modal = true;
            // One modal that was active in the last frame is enough to allow the new window, even
            // if another is only now opening.
            modalShown = modalShown || popup.Window->WasActive;
        }
    for (const ImGuiWindowStackData& begun : g.CurrentWindowStack)
        if (begun.Window->Flags & ImGuiWindowFlags_Modal)
            return;  // begun inside the modal, it is drawn over it
    if (modal && !modalShown)
        refuseArgument(L, "a new window cannot appear in the frame a modal popup first opens: begin it before the "
                          "modal, inside it, or from the next frame");
}

void requireWindowKind(lua_State* L, const char* name, bool modal) {
    const ImGuiWindow* window = ImGui::FindWindowByName(name);
    // Both sides are bool: a modal window passes when modal is true and is refused when it is
    // false.
    if (!window || ((window->Flags & ImGuiWindowFlags_Modal) != 0) == modal)
        return;
    refuseArgument(L, modal ? "a window of this name exists that is not a modal popup: give the popup another name"
                            : "a modal popup of this name exists: give the window another name");
}

void requireColourIndex(lua_State* L, int index) {
    if (index < 0 || index >= ImGuiCol_COUNT)
        luaL_error(L, "ImGui: colour index %d out of range 0 to %d", index, ImGuiCol_COUNT - 1);
}

void requireSliderFlags(lua_State* L, int flags) {
    require(L, (flags & ImGuiSliderFlags_InvalidMask_) == 0, "slider flags hold unknown bits");
}

}  // namespace lua::imgui
