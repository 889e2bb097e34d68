/*
 * Takes whatever lies between a table's last closed row and the cursor into that table, by moving
 * its recorded row bottom to the cursor.
 */
#include "engine/imgui/imgui_table_rows.h"

#include <imgui.h>
#include <imgui_internal.h>

namespace engine::imgui {

void settleTableRows() {
    ImGuiContext* context = ImGui::GetCurrentContext();
    if (!context || !context->WithinFrameScope)
        return;
    ImGuiTable* table = context->CurrentTable;
    if (!table || table->IsInsideRow || !table->IsLayoutLocked || !table->InnerWindow)
        return;
    table->RowPosY2 = table->InnerWindow->DC.CursorPos.y;
}

}  // namespace engine::imgui
