#pragma once
// What the library would stop the process over when the current window
// ends: the stacks that must be back where they were when the window began
// (ids and tree nodes, groups, popups, disabled blocks, focus scopes) and
// those that may not have grown (colours, style values, fonts, item flags),
// and the window's draw list, which may hold no room PrimReserve made and
// left unwritten. Read from the library's own records of the current
// context.
#include <string>

namespace engine::imgui {

// Null when the current window may end, else what is left unbalanced.
// Also null without a context or outside a frame. `inMenuBar`: the window
// is ended from inside its menu bar (EndMainMenuBar), which holds an id and
// a group of its own until then.
const char* windowEndMismatch(bool inMenuBar = false);
// The same for a window that holds `heldIds` ids and `heldGroups` groups of
// its own until it ends (a menu bar's, a scrolling table's id).
const char* windowEndMismatch(int heldIds, int heldGroups);

// Whether the frame may end: only the implicit window is open and its
// stacks are balanced.
bool frameMayEnd();

// What keeps the frame from ending, for the log: the windows left open
// ("windows 'Service' > 'Service/list_0A1B2C3D' open"), else what the
// implicit window left unbalanced ("stacks open (...)"); empty when the
// frame may end.
std::string frameLeftOpen();

}  // namespace engine::imgui
