/*
 * Measures the gap between a draw list's write pointers and the ends of its buffers, fills it with
 * triangles that cover nothing and, when closing, moves the pointers past it. The gap is worked
 * out anew from the list on each call, so closing the same list again finds no room.
 */
#include "engine/imgui/imgui_prim_room.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cstdint>

namespace engine::imgui {
namespace {

template <typename T>
int roomOf(const ImVector<T>& buffer, const T* write) {
    if (!buffer.Data || !write)
        return 0;
    // Compared as integers, because a stale write pointer may lie outside this buffer, where
    // ordering raw pointers has no defined result.
    const auto begin = reinterpret_cast<uintptr_t>(buffer.Data);
    const auto end = reinterpret_cast<uintptr_t>(buffer.Data + buffer.Size);
    const auto at = reinterpret_cast<uintptr_t>(write);
    if (at < begin || at > end)
        return 0;
    return int((end - at) / sizeof(T));
}

// The vertex the filled triangles collapse to: the room's first vertex, or
// the last one written before a room of indices only.
ImDrawIdx anchorOf(const ImDrawList& list, const PrimRoom& room) {
    // With 8 as the next vertex number, room for 4 vertices anchors at 8, and room for indices
    // only at 7.
    const unsigned next = list._VtxCurrentIdx;
    return ImDrawIdx(room.vertices > 0 || next == 0 ? next : next - 1);
}

}  // namespace

PrimRoom openRoom(const ImDrawList& list) {
    return {roomOf(list.VtxBuffer, list._VtxWritePtr), roomOf(list.IdxBuffer, list._IdxWritePtr)};
}

void fillOpenRoom(ImDrawList& list) {
    const PrimRoom room = openRoom(list);
    const ImVec2 white = list._Data ? list._Data->TexUvWhitePixel : ImVec2(0, 0);
    for (int i = 0; i < room.vertices; ++i)
        list._VtxWritePtr[i] = ImDrawVert{ImVec2(0, 0), white, 0};
    const ImDrawIdx anchor = anchorOf(list, room);
    for (int i = 0; i < room.indices; ++i)
        list._IdxWritePtr[i] = anchor;
}

bool closeOpenRoom(ImDrawList& list) {
    const PrimRoom room = openRoom(list);
    if (!room.open())
        return false;
    // Filling comes first: it measures the room from the write pointers moved below.
    fillOpenRoom(list);
    list._VtxWritePtr += room.vertices;
    list._VtxCurrentIdx += unsigned(room.vertices);
    list._IdxWritePtr += room.indices;
    return true;
}

bool closeOpenRooms() {
    ImGuiContext* context = ImGui::GetCurrentContext();
    if (!context)
        return false;
    bool closed = false;
    for (ImGuiWindow* window : context->Windows)
        if (window && window->DrawList && closeOpenRoom(*window->DrawList))
            closed = true;
    return closed;
}

}  // namespace engine::imgui
