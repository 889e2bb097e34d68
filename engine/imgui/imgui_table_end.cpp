#include "engine/imgui/imgui_table_end.h"

#include "engine/imgui/imgui_prim_room.h"
#include "engine/imgui/imgui_stack_check.h"

namespace engine::imgui {
namespace {

// The current table when the current window is the one it draws in.
ImGuiTable* tableOfWindow() {
    ImGuiContext* context = ImGui::GetCurrentContext();
    if (!context || !context->WithinFrameScope || !context->CurrentTable)
        return nullptr;
    ImGuiTable* table = context->CurrentTable;
    return table->InnerWindow == context->CurrentWindow ? table : nullptr;
}

ImGuiID ownId(const ImGuiTable& table) { return table.ID + ImGuiID(table.InstanceCurrent); }

// The table draws in the window it was begun in (no scrolling child).
bool inItsOuterWindow(const ImGuiTable& table) { return table.OuterWindow == table.InnerWindow; }

// Legacy columns of the table's window begun inside the table: below its
// top edge, or at it within the table's clipping (columns begun before the
// table stand above it, or at its top with the table in one of their
// columns, clipped narrower than the columns began).
bool columnsInside(const ImGuiTable& table) {
    const ImGuiOldColumns* columns = table.InnerWindow->DC.CurrentColumns;
    if (!inItsOuterWindow(table) || !columns)
        return false;
    if (columns->HostCursorPosY != table.OuterRect.Min.y)
        return columns->HostCursorPosY > table.OuterRect.Min.y;
    return table.HostClipRect.Contains(columns->HostInitialClipRect);
}

bool idAbove(const ImGuiWindow& window, ImGuiID id) {
    for (int i = window.IDStack.Size - 1; i >= 0; --i)
        if (window.IDStack[i] == id)
            return true;
    return false;
}

// A scrolling table's own child window ends with the table: what was begun
// or pushed in it (groups, disabled blocks, colours, style values, item
// flags) is closed first, as the library's End would stop the process over
// it.
void closeInnerWindowStacks(const ImGuiTable& table) {
    ImGuiContext& g = *ImGui::GetCurrentContext();
    if (inItsOuterWindow(table) || g.CurrentWindow != table.InnerWindow)
        return;
    const ImGuiStackSizes& begun = g.CurrentWindowStack.back().StackSizesOnBegin;
    while (g.GroupStack.Size > begun.SizeOfGroupStack)
        ImGui::EndGroup();
    while (g.DisabledStackSize > begun.SizeOfDisabledStack)
        ImGui::EndDisabled();
    while (g.ColorStack.Size > begun.SizeOfColorStack)
        ImGui::PopStyleColor();
    while (g.StyleVarStack.Size > begun.SizeOfStyleVarStack)
        ImGui::PopStyleVar();
    while (g.ItemFlagsStack.Size > begun.SizeOfItemFlagsStack)
        ImGui::PopItemFlag();
    while (g.FocusScopeStack.Size > begun.SizeOfFocusScopeStack)
        ImGui::PopFocusScope();
}

// What recoverFrame does before it ends a table.
void settleForEnd(ImGuiTable& table) {
    closeInnerWindowStacks(table);
    ImGuiWindow& window = *table.InnerWindow;
    if (columnsInside(table))
        ImGui::EndColumns();
    const ImGuiID id = ownId(table);
    if (idAbove(window, id)) {
        while (window.IDStack.back() != id)
            ImGui::PopID();
    } else {
        ImGui::PushOverrideID(id);
    }
    // Tree nodes opened inside the table lost their ids above: what the
    // recovery pops after the table's end must still be there.
    if (window.DC.TreeDepth > window.IDStack.Size - 2)
        window.DC.TreeDepth = ImMax(0, window.IDStack.Size - 2);
    if (table.TempData && table.OuterWindow->DC.ItemWidthStack.Size < table.TempData->HostBackupItemWidthStackSize)
        table.TempData->HostBackupItemWidthStackSize = table.OuterWindow->DC.ItemWidthStack.Size;
    settleTableRows();
}

}  // namespace

const char* tableEndMismatch() {
    const ImGuiTable* table = tableOfWindow();
    if (!table)
        return nullptr;
    if (table->InnerWindow->IDStack.back() != ownId(*table))
        return "PushID/PopID or TreeNode/TreePop calls inside the table do not match";
    if (columnsInside(*table))
        return "Columns begun in the table are still open: Columns(1) first";
    // A scrolling table's end ends its own child window, which holds the
    // table's id until then; room left open in its draw list is drawn all
    // the same.
    if (!inItsOuterWindow(*table)) {
        const char* mismatch = windowEndMismatch(1, 0);
        return mismatch == kRoomLeftOpen ? nullptr : mismatch;
    }
    return nullptr;
}

bool atTableId() {
    const ImGuiTable* table = tableOfWindow();
    return table && table->InnerWindow->IDStack.back() == ownId(*table);
}

bool atTableItemWidths() {
    const ImGuiTable* table = tableOfWindow();
    return table && table->TempData && inItsOuterWindow(*table) &&
           table->OuterWindow->DC.ItemWidthStack.Size <= table->TempData->HostBackupItemWidthStackSize;
}

bool columnsAroundTable() {
    const ImGuiTable* table = tableOfWindow();
    return table && inItsOuterWindow(*table) && table->InnerWindow->DC.CurrentColumns && !columnsInside(*table);
}

void settleTableRows() {
    ImGuiContext* context = ImGui::GetCurrentContext();
    if (!context || !context->WithinFrameScope)
        return;
    ImGuiTable* table = context->CurrentTable;
    // Before the first row too: the table's end lays it out then, and the
    // cursor may have been moved since its begin.
    if (!table || table->IsInsideRow || !table->InnerWindow)
        return;
    table->RowPosY2 = table->InnerWindow->DC.CursorPos.y;
}

void recoverFrame(ImGuiErrorLogCallback log) {
    ImGuiContext* context = ImGui::GetCurrentContext();
    if (!context || !context->WithinFrameScope)
        return;
    ImGuiContext& g = *context;
    // The library's recovery ends every open tab bar in the current window,
    // whichever window began it, and EndTabBar pops an id there: in a
    // window begun after the tab bar that pops the window's own id and
    // stops the process. Tab bars are left unended instead (their ids go
    // with the id stacks); the next frame begins them anew.
    g.CurrentTabBarStack.resize(0);
    g.CurrentTabBar = nullptr;
    while (g.CurrentWindowStack.Size > 0) {
        while (ImGuiTable* table = tableOfWindow()) {
            settleForEnd(*table);
            ImGui::EndTable();
        }
        // A PopID may have taken a tree node's id: the recovery's TreePop
        // would then take the window's own, which stops the process.
        ImGuiWindow& recovered = *g.CurrentWindow;
        recovered.DC.TreeDepth = ImMin(recovered.DC.TreeDepth, recovered.IDStack.Size - 1);
        // A table still open here draws in a window further down: the
        // library's recovery ends a table whose outer window is the current
        // one, which stops the process away from the table's own child
        // window (the outer window begun again inside it). It is ended
        // there instead.
        ImGuiTable* const beneath = g.CurrentTable;
        g.CurrentTable = nullptr;
        ImGui::ErrorCheckEndWindowRecover(log, nullptr);
        g.CurrentTable = beneath;
        if (g.CurrentWindowStack.Size == 1)
            break;
        // A window begun again inside itself recorded its id stack as it was
        // then, and the library's recovery takes the whole stack off: its End
        // would stop the process over the difference. The ids are put back
        // (the window's outer Begin takes them off again).
        const int begunIds = g.CurrentWindowStack.back().StackSizesOnBegin.SizeOfIDStack;
        while (recovered.IDStack.Size < begunIds)
            recovered.IDStack.push_back(recovered.IDStack.back());
        if (g.CurrentWindow->Flags & ImGuiWindowFlags_ChildWindow)
            ImGui::EndChild();
        else
            ImGui::End();
    }
}

}  // namespace engine::imgui
