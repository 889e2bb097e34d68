/*
 * Compares the current window's stacks with the sizes the library recorded when that window began
 * and names the first difference found. The frame check adds its own conditions on the window and
 * group stacks, and the text for the log starts from that check, so it is empty exactly when the
 * frame may end. The library's state is only read.
 */
#include "engine/imgui/imgui_stack_check.h"

#include <imgui.h>
#include <imgui_internal.h>

#include "engine/imgui/imgui_prim_room.h"

namespace engine::imgui {

const char* windowEndMismatch(bool inMenuBar) { return inMenuBar ? windowEndMismatch(1, 1) : windowEndMismatch(0, 0); }

const char* windowEndMismatch(int heldIds, int heldGroups) {
    ImGuiContext* context = ImGui::GetCurrentContext();
    if (!context || !context->WithinFrameScope || context->CurrentWindowStack.Size == 0 || !context->CurrentWindow)
        return nullptr;
    const ImGuiContext& g = *context;
    const ImGuiWindow& window = *g.CurrentWindow;
    const ImGuiStackSizes& begun = g.CurrentWindowStack.back().StackSizesOnBegin;
    // Ending a popup takes it off the popup stack before the comparison.
    const int popups = g.BeginPopupStack.Size - ((window.Flags & ImGuiWindowFlags_Popup) ? 1 : 0);
    // With one held id, a window begun at 1 id must now have 2; both 1 and 3 are mismatches.
    if (begun.SizeOfIDStack + heldIds != window.IDStack.Size)
        return "PushID/PopID or TreeNode/TreePop calls do not match";
    if (begun.SizeOfGroupStack + heldGroups != g.GroupStack.Size)
        return "BeginGroup/EndGroup calls do not match";
    if (begun.SizeOfBeginPopupStack != popups)
        return "BeginPopup/EndPopup or BeginMenu/EndMenu calls do not match";
    if (begun.SizeOfDisabledStack != g.DisabledStackSize)
        return "BeginDisabled/EndDisabled calls do not match";
    if (begun.SizeOfFocusScopeStack != g.FocusScopeStack.Size)
        return "focus scopes do not match";
    // From here on only growth counts: begun with 3 entries, a stack of 2 passes and one of 4 does
    // not.
    if (begun.SizeOfItemFlagsStack < g.ItemFlagsStack.Size)
        return "PushAllowKeyboardFocus/PushButtonRepeat left without their Pop";
    if (begun.SizeOfColorStack < g.ColorStack.Size)
        return "PushStyleColor left without PopStyleColor";
    if (begun.SizeOfStyleVarStack < g.StyleVarStack.Size)
        return "PushStyleVar left without PopStyleVar";
    if (begun.SizeOfFontStack < g.FontStack.Size)
        return "PushFont left without PopFont";
    // Tested last, so a caller that ignores this result, as the table check does by comparing the
    // pointer, overlooks no unbalanced stack.
    if (window.DrawList && openRoom(*window.DrawList).open())
        return kRoomLeftOpen;
    return nullptr;
}

std::string frameLeftOpen() {
    if (frameMayEnd())
        return {};
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    // Entry 0 is the implicit window, so 3 entries mean 2 windows left open.
    const int open = g.CurrentWindowStack.Size - 1;
    if (open <= 0) {
        const char* mismatch = windowEndMismatch();
        // With only the implicit window open and no mismatch, the group stack is the one condition
        // of frameMayEnd left to fail.
        return std::string("stacks open (") + (mismatch ? mismatch : "BeginGroup/EndGroup calls do not match") + ")";
    }
    std::string text = open == 1 ? "window " : "windows ";
    for (int i = 1; i < g.CurrentWindowStack.Size; ++i) {
        if (i > 1)
            text += " > ";
        text += std::string("'") + g.CurrentWindowStack[i].Window->Name + "'";
    }
    return text + " open";
}

bool frameMayEnd() {
    ImGuiContext* context = ImGui::GetCurrentContext();
    if (!context || !context->WithinFrameScope)
        return true;
    return context->CurrentWindowStack.Size == 1 && !windowEndMismatch() && context->GroupStack.Size == 0;
}

}  // namespace engine::imgui
