#pragma once
// What the end of a table needs of its rows, or the library stops the
// process: outside a row, the cursor stands at the bottom of the last one.
// A list clipper ends the row it stepped in, so what is drawn after its last
// step, before the table ends, lies outside any row; the current table
// takes it into its height here. Nothing without a current table, or inside
// a row. Called before each end of a table the library is asked for: the
// script's EndTable and the recovery of a frame that left tables open.
namespace engine::imgui {

void settleTableRows();

}  // namespace engine::imgui
