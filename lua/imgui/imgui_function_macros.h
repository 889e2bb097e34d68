/*
 * Expands each use to a braced pair: the function's name as text and a lambda that captures
 * nothing, so it can convert to a plain function pointer. In each lambda Args is constructed
 * before ImGui is called, and the integer returned is the number of results for Lua.
 */
#pragma once
// Table rows for the mechanical groups of ImGui functions: each row names
// the ImGui function and makes the Lua function that calls it in a frame.
#include "lua/imgui/imgui_args.h"

#define VEK_IMGUI_VOID(name)                 \
    {#name, [](lua_State* L) -> int {        \
         ::lua::imgui::Args args(L);         \
         ImGui::name();                      \
         return 0;                           \
     }}
#define VEK_IMGUI_BOOL(name)                                        \
    {#name, [](lua_State* L) -> int {                               \
         ::lua::imgui::Args args(L);                                \
         return ::lua::imgui::pushBool(L, ImGui::name());           \
     }}
// The cast lets one macro serve functions of different numeric types: GetFrameHeight returns a
// float and GetFrameCount an int, and both are pushed as a double.
#define VEK_IMGUI_NUMBER(name)                                      \
    {#name, [](lua_State* L) -> int {                               \
         ::lua::imgui::Args args(L);                                \
         return ::lua::imgui::pushNumber(L, double(ImGui::name())); \
     }}
#define VEK_IMGUI_VECTOR(name)                                      \
    {#name, [](lua_State* L) -> int {                               \
         ::lua::imgui::Args args(L);                                \
         return ::lua::imgui::pushVector(L, ImGui::name());         \
     }}
// The argument is read into a local first, so an error raised while reading it leaves before
// ImGui::name runs.
#define VEK_IMGUI_TAKES_NUMBER(name)         \
    {#name, [](lua_State* L) -> int {        \
         ::lua::imgui::Args args(L);         \
         const float value = args.finite();  \
         ImGui::name(value);                 \
         return 0;                           \
     }}
#define VEK_IMGUI_TAKES_PAIR(name)           \
    {#name, [](lua_State* L) -> int {        \
         ::lua::imgui::Args args(L);         \
         const ImVec2 value = args.pair();   \
         ImGui::name(value);                 \
         return 0;                           \
     }}
