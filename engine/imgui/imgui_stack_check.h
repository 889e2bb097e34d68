#pragma once
// What the library would stop the process over when the current window
// ends: the stacks that must be back where they were when the window began
// (ids and tree nodes, groups, popups, disabled blocks, focus scopes) and
// those that may not have grown (colours, style values, fonts, item flags),
// and the window's draw list, which may hold no room PrimReserve made and
// left unwritten. Read from the library's own records of the current
// context.
namespace engine::imgui {

// Null when the current window may end, else what is left unbalanced.
// Also null without a context or outside a frame.
const char* windowEndMismatch();

// Whether the frame may end: only the implicit window is open and its
// stacks are balanced.
bool frameMayEnd();

}  // namespace engine::imgui
