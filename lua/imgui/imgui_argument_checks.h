#pragma once
// The arguments the library asserts on, checked before it is called: each
// check raises "ImGui: <function>: <problem>" for an argument that would
// stop the process (at once, or later when the user opens, clicks or types
// into the item) and lets a correct one pass. What the stacks and the
// current window must be is checked in imgui_guards.h.
#include <imgui.h>

#include "lua/imgui/imgui_args.h"
#include "lua/kit/lua_kit.h"

struct ImGuiTable;

namespace lua::imgui {

// Raises "ImGui: <the running function's name>: <problem>".
[[noreturn]] void refuseArgument(lua_State* L, const char* problem);
[[noreturn]] inline void refuseArgument(Args& args, const char* problem) { refuseArgument(args.state(), problem); }

// The label or string id of an item, read as the next argument. The item's
// id may not be the current window's own, which is what an empty label
// gives at the root of the window's id stack.
const char* itemLabel(Args& args);

// The numeric id of a child window: not 0, nor the current window's own.
void requireChildId(Args& args, ImGuiID id);

// Window flags: none of those the library keeps for itself (ChildWindow,
// Tooltip, Popup, Modal, ChildMenu), and NavFlattened on child windows only.
enum class WindowKind { top, child };
void requireWindowFlags(Args& args, int flags, WindowKind kind);

// Colour flags: at most one of each group (Display, DataType, Picker,
// Input); a picker may show several Display kinds at once.
enum class ColourFlagsUse { editor, picker, options };
void requireColourFlags(Args& args, int flags, ColourFlagsUse use);

// Combo flags: those of ImGui.ComboFlags only, NoArrowButton and NoPreview
// not both, at most one Height.
void requireComboFlags(Args& args, int flags);
// Tab bar flags: those of ImGui.TabBarFlags (the library keeps the others
// for its own tab bars, whose tabs take ids outside the window's).
void requireTabBarFlags(Args& args, int flags);

// A column of the table being set up: at most one Width flag, no status
// flags, and a width or weight only where a sizing policy is chosen (by the
// table, the column, or a horizontally scrolling table).
void requireColumnSetup(Args& args, const ImGuiTable& table, int flags, float widthOrWeight);

// Tab item flags: Leading and Trailing not both; the Button flag is
// TabItemButton's own.
void requireTabItemFlags(Args& args, int flags, bool button);

// Text input flags. A text input takes any callback flag (the binding
// supplies the callback) but not Multiline, which is InputTextMultiline's
// own, nor CallbackCompletion with AllowTabInput; a multiline input has no
// history. A numeric input has no callback, so it takes no callback flags.
enum class TextInputKind { line, multiline, numeric };
void requireTextInputFlags(Args& args, int flags, TextInputKind kind);

// Hovered flags, read as the next (optional) argument: those the library
// keeps for the other of IsItemHovered and IsWindowHovered are refused.
enum class HoverTarget { item, window };
int hoveredFlags(Args& args, HoverTarget target);

// A scroll centre ratio: 0 to 1.
void requireScrollRatio(Args& args, float ratio);

// BeginPopupContextItem and OpenPopupOnItemClick without a string id take
// the last item's id, which it must have.
void requireLastItemId(Args& args, const char* id);

// A window font scale above 0.
void requireFontScale(Args& args, float scale);

// The object of a context read as the next argument (nil gives null): one
// released with its context (destroyed) is refused with `problem`.
template <class T>
T* contextObject(Args& args, const char* problem) {
    lua_State* L = args.state();
    const int at = args.position();
    args.moveTo(at + 1);
    if (lua_isnoneornil(L, at))
        return nullptr;
    if (LuaIntf::isObjectOf(L, at, LuaIntf::classKeyOf<T>()) &&
        !static_cast<LuaIntf::CppObject*>(lua_touserdata(L, at))->objectPtr())
        refuseArgument(args, problem);
    return LuaIntf::CppObject::fetch<T>(L, at);
}

// A table's column for a call that takes -1 for the current one: there is
// a current one then (after TableNextColumn or TableSetColumnIndex).
void requireCurrentColumn(Args& args, const ImGuiTable& table, int column);
// BeginTable: a table begun again in the same frame (the same id in the
// same place) keeps its number of columns.
void requireTableColumnsKept(Args& args, const char* id, int columns);
// TableSetColumnEnabled: the table was made with TableFlags.Hideable.
void requireHideableTable(Args& args, const ImGuiTable& table);
// TableSetupColumn and TableSetColumnEnabled: with `column` taking `flags`
// and the user's choice `userEnabled`, the table's layout still shows one
// column (columns not set up in this frame take no flags). The library
// lays out no table whose columns are all hidden or disabled.
void requireShownColumnLeft(Args& args, const ImGuiTable& table, int column, int flags, bool userEnabled);
// TableSetBgColor: a row colour takes no column; a cell colour needs a row,
// a column, and room in the row's cell records.
void requireBackgroundTarget(Args& args, const ImGuiTable& table, int target, int column);

}  // namespace lua::imgui
