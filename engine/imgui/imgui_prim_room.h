#pragma once
// The room PrimReserve makes in a draw list that is not written yet. The
// library draws a list only when every vertex and index it reserved was
// written, and stops the process otherwise; room that a later reservation
// passes over is drawn as whatever the memory held.
struct ImDrawList;

namespace engine::imgui {

// What the window-end checks and PrimReserve report about open room.
inline constexpr const char* kRoomLeftOpen =
    "PrimReserve room left unwritten: write it or give it back with PrimUnreserve";

struct PrimRoom {
    int vertices = 0;
    int indices = 0;
    bool open() const { return vertices > 0 || indices > 0; }
};

// What lies between the list's write positions and the ends of its
// buffers; none where a write position is not inside its buffer (a list
// just reset, or without buffers).
PrimRoom openRoom(const ImDrawList& list);
// Fills the open room with vertices that draw nothing and indices that all
// name one vertex (triangles without area); the write positions stay.
void fillOpenRoom(ImDrawList& list);
// Writes the open room as fillOpenRoom fills it, moving the write positions
// and the vertex count as the library's own writes do; true when the list
// had open room.
bool closeOpenRoom(ImDrawList& list);
// closeOpenRoom on the list of every window of the current context; true
// when any had open room.
bool closeOpenRooms();

}  // namespace engine::imgui
