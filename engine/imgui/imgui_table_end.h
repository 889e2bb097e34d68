#pragma once
// What the end of the current table needs, or the library stops the
// process: the ID stack of its window back at the table's own id, the item
// widths of its window not popped below where the table found them, no
// legacy columns begun inside it still open, and, outside a row, the cursor
// at the bottom of the last row. The library's own recovery of a frame ends
// open tables before it closes what was left open inside them, so a table
// with an id pushed in a cell stops the process there; recoverFrame settles
// each table first. Read from the library's own records of the current
// context; nothing without one or outside a frame.
#include <imgui.h>
#include <imgui_internal.h>

namespace engine::imgui {

// Null when the current table may end, else what is left open or popped.
const char* tableEndMismatch();

// Whether the top of the current window's ID stack is the current table's
// own id, which only the table's end pops.
bool atTableId();
// Whether the current window's item widths stand where the current table
// found them.
bool atTableItemWidths();
// Whether the current window's legacy columns were begun before the
// current table, which ending them inside it would break.
bool columnsAroundTable();

// Outside a row (a list clipper ends the row it stepped in; the cursor may
// be moved before the first row), what lies between the last row and the
// cursor is taken into the current table's height, as its end needs.
void settleTableRows();

// Ends the frame's open windows and tables as the library's recovery does,
// each table settled first: what was begun or pushed inside it is closed
// or put back, its rows settled. Open tab bars are dropped, not ended.
void recoverFrame(ImGuiErrorLogCallback log);

}  // namespace engine::imgui
