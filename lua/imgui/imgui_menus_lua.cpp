// Menus and the main menu bar, tooltips, popups, tables, the legacy
// columns and tab bars. The docking functions are not in the library
// built here.
#include "lua/imgui/imgui_argument_checks.h"
#include "lua/imgui/imgui_function_macros.h"
#include "engine/imgui/imgui_stack_check.h"
#include "engine/imgui/imgui_table_end.h"
#include "lua/imgui/imgui_guards.h"
#include "lua/imgui/imgui_limits.h"
#include "lua/imgui/imgui_module.h"
#include "lua/imgui/imgui_scopes.h"
#include "lua/kit/lua_kit.h"

namespace lua::imgui {
namespace {

// Bounds the column count in beginTable and, as an exclusive bound, the frozen columns in
// tableSetupScrollFreeze.
constexpr int kMaxTableColumns = 64;

// Several callers drop the result and call this for its check alone. The reference points into
// ImGui's own storage, which a new table may move, so don't hold it across BeginTable.
ImGuiTable& table(lua_State* L) {
    if (!context().CurrentTable)
        refuseArgument(L, "a table function outside BeginTable/EndTable");
    return *context().CurrentTable;
}

// In a table of 3 columns, 0 to 2 pass and 3 is refused; -1, ImGui's word for the current column,
// passes just where currentAllowed is set.
void requireColumn(lua_State* L, const ImGuiTable& t, int column, bool currentAllowed) {
    if ((currentAllowed && column == -1) || (column >= 0 && column < t.ColumnsCount))
        return;
    luaL_error(L, "ImGui: column %d out of range 0 to %d", column, t.ColumnsCount - 1);
}

int endMenuBar(lua_State* L) {
    Args args(L);
    // Both conditions are ones ImGui asserts in EndMenuBar, so they are turned into a script error
    // first.
    require(L, (window().Flags & ImGuiWindowFlags_MenuBar) && window().DC.MenuBarAppending,
            "EndMenuBar without BeginMenuBar returning true");
    // Takes L and so can still raise an error, which is why it comes before ImGui changes any
    // state.
    closing(L, Scope::menuBar);
    ImGui::EndMenuBar();
    return 0;
}

int endMainMenuBar(lua_State* L) {
    Args args(L);
    // The bottom of the window stack is the frame's implicit window. The main menu bar is a window
    // of its own on top of it, so a stack of 1 means there is no bar to end.
    require(L, window().DC.MenuBarAppending && context().CurrentWindowStack.Size > 1,
            "EndMainMenuBar without BeginMainMenuBar returning true");
    // The check and the change of the scope record are separate here, unlike in endMenuBar:
    // requireWindowMayEnd can refuse in between, and the record must then still show the bar as
    // open.
    requireClosable(L, Scope::menuBar);
    requireWindowMayEnd(L, true);
    closed(Scope::menuBar);
    ImGui::EndMainMenuBar();
    return 0;
}

// EndPopup ends the current window, so the check is made on what is open now, not on which Begin
// function the script called.
int popupEnd(lua_State* L) {
    Args args(L);
    requirePopupEnd(L);
    ImGui::EndPopup();
    return 0;
}

// An open menu is a popup window to ImGui, hence the same check as for EndPopup.
int menuEnd(lua_State* L) {
    Args args(L);
    requirePopupEnd(L);
    ImGui::EndMenu();
    return 0;
}

int endTooltip(lua_State* L) {
    Args args(L);
    // No scope is recorded for a tooltip; the flag on the current window tells whether one is
    // open.
    require(L, (window().Flags & ImGuiWindowFlags_Tooltip) != 0, "EndTooltip without BeginTooltip");
    requireWindowMayEnd(L);
    ImGui::EndTooltip();
    return 0;
}

int beginMenu(lua_State* L) {
    Args args(L);
    const char* label = itemLabel(args);
    // An open menu gets a window that ImGui names, so the larger limit of 8192 applies. Room is
    // asked for even if the menu turns out to be closed, because that is known only after
    // BeginMenu has run.
    requireWindowRoom(args);
    return pushBool(L, ImGui::BeginMenu(label, args.optBool(true)));
}

// The value form: `selected` just draws the check mark, and the script learns of a click from the
// one result.
int menuItem(lua_State* L) {
    Args args(L);
    const char* label = itemLabel(args);
    const char* shortcut = args.optStr(nullptr);
    const bool selected = args.optBool(false);
    return pushBool(L, ImGui::MenuItem(label, shortcut, selected, args.optBool(true)));
}

// The pointer form: ImGui flips `selected` when the item is activated, so the script gets two
// results, the click and the new state. Clicking a checked item returns true, false; leaving it
// alone returns false, true.
int menuItemSelection(lua_State* L) {
    Args args(L);
    const char* label = itemLabel(args);
    const char* shortcut = args.str();
    bool selected = args.boolean();
    pushBool(L, ImGui::MenuItem(label, shortcut, &selected, args.optBool(true)));
    return 1 + pushBool(L, selected);
}

int setTooltip(lua_State* L) {
    Args args(L);
    // The text goes in as an argument of "%s", so that a percent sign in it is shown and not read
    // as a format directive.
    ImGui::SetTooltip("%s", textArgument(args));
    return 0;
}

int beginPopup(lua_State* L) {
    Args args(L);
    const char* id = args.str();
    const int flags = args.optWhole(0);
    requireWindowFlags(args, flags, WindowKind::top);
    // Comes before BeginPopup because an open popup may need a window that does not exist yet.
    requireWindowRoom(args);
    return pushBool(L, ImGui::BeginPopup(id, flags));
}

// BeginPopupModal and BeginTabItem: the open flag's pointer when argument 2
// is there and not nil; the flags stay at position 3 and pass Check.
template <bool (*Begin)(const char*, bool*, int), void (*Check)(Args&, int)>
int beginWithOpenFlag(lua_State* L) {
    Args args(L);
    const char* name = args.str();
    // Taken from the raw stack, since a nil and a false must stay distinct: nil asks for no open
    // flag at all, false is an open flag that is off.
    const bool pointerForm = args.count() >= 2 && !lua_isnil(L, 2);
    // Read in both forms, because this read is also what moves on to argument 3.
    bool open = args.boolean();
    const int flags = args.optWhole(0);
    Check(args, flags);
    // Two results in the pointer form, what Begin returned and then the flag as ImGui left it;
    // otherwise one. ("Save", true) gives two, ("Save", nil, 4) gives one, and with the null
    // pointer ImGui shows no close button.
    pushBool(L, Begin(name, pointerForm ? &open : nullptr, flags));
    return pointerForm ? 1 + pushBool(L, open) : 1;
}

bool beginPopupModal(const char* name, bool* open, int flags) { return ImGui::BeginPopupModal(name, open, flags); }
// The check that beginWithOpenFlag runs before BeginPopupModal. It is handed just the flags, so it
// reads the name from stack position 1 again.
void popupModalFlags(Args& args, int flags) {
    // The popup's name is its window's.
    if (lua_tostring(args.state(), 1)[0] == '\0')
        refuseArgument(args, "a window needs a name");
    requireWindowFlags(args, flags, WindowKind::top);
    requireWindowRoom(args);
    requireWindowKind(args.state(), lua_tostring(args.state(), 1), true);
}

// Records the scope on true alone, as EndTabItem is due only for a selected tab. Recording it for
// the other tabs would leave scopes that nothing closes.
bool beginTabItem(const char* label, bool* open, int flags) {
    const bool selected = ImGui::BeginTabItem(label, open, flags);
    if (selected)
        opened(Scope::tabItem);
    return selected;
}
// The last argument tells a tab from a button: tabItemButton passes true to the same check.
void tabItemFlags(Args& args, int flags) { requireTabItemFlags(args, flags, false); }

int openPopup(lua_State* L) {
    Args args(L);
    // lua_type and not lua_isstring, which also accepts numbers: a script's 42 has to reach the
    // overload that takes an id, not become the name "42".
    if (lua_type(L, 1) == LUA_TSTRING) {
        const char* id = args.str();
        ImGui::OpenPopup(id, args.popupFlags(0));
    } else {
        const ImGuiID id = args.uinteger();
        ImGui::OpenPopup(id, args.popupFlags(0));
    }
    return 0;
}

int openPopupOnItemClick(lua_State* L) {
    Args args(L);
    const char* id = args.optStr(nullptr);
    // Without an id ImGui uses that of the last item, so the check has to come before the call.
    requireLastItemId(args, id);
    ImGui::OpenPopupOnItemClick(id, args.popupFlags(1));
    return 0;
}

// Only an item's context popup falls back on the last item's id.
template <bool (*Begin)(const char*, int), bool ItemId>
int beginPopupContext(lua_State* L) {
    Args args(L);
    const char* id = args.optStr(nullptr);
    if (ItemId)
        requireLastItemId(args, id);
    const int flags = args.popupFlags(1);
    // As for beginPopup, an open context popup may need a new window, whichever of the three Begin
    // functions is called.
    requireWindowRoom(args);
    return pushBool(L, Begin(id, flags));
}

// These three give beginPopupContext functions of one signature for its template argument.
bool contextItem(const char* id, int flags) { return ImGui::BeginPopupContextItem(id, flags); }
bool contextWindow(const char* id, int flags) { return ImGui::BeginPopupContextWindow(id, flags); }
bool contextVoid(const char* id, int flags) { return ImGui::BeginPopupContextVoid(id, flags); }

int isPopupOpen(lua_State* L) {
    Args args(L);
    const char* id = args.str();
    const int flags = args.popupFlags(0);
    // ImGui turns the string into an id unless AnyPopupId is set, and asserts when it is to look
    // for one id at any level. AnyPopupId alone, or both flags together, passes.
    if ((flags & ImGuiPopupFlags_AnyPopupLevel) && !(flags & ImGuiPopupFlags_AnyPopupId))
        refuseArgument(args, "PopupFlags.AnyPopupLevel with a string id needs PopupFlags.AnyPopupId");
    return pushBool(L, ImGui::IsPopupOpen(id, flags));
}

// Every refusal comes before the release of the sort objects, so a refused call leaves those the
// script already holds usable.
int beginTable(lua_State* L) {
    Args args(L);
    const char* id = args.str();
    const int columns = args.whole();
    const int flags = args.optWhole(0);
    const ImVec2 outer = args.optPair(ImVec2(0, 0));
    const float inner = args.optNum(0.0f);
    // 1 and 64 pass; 0 and 65 are refused.
    if (columns < 1 || columns > kMaxTableColumns)
        luaL_error(L, "ImGui: a table has 1 to %d columns, not %d", kMaxTableColumns, columns);
    // Written as the condition that must hold, so NaN fails it as well.
    require(L, inner >= 0.0f, "a table's inner width is not negative");
    requireTableColumnsKept(args, id, columns);
    // A new table may move the others, and their sort requests with them.
    args.module().records().releaseTableObjects(L, &context());
    const bool open = ImGui::BeginTable(id, columns, flags, outer, inner);
    // EndTable is due only after a true result, so just then is a scope recorded.
    if (open)
        opened(Scope::table);
    return pushBool(L, open);
}

int endTable(lua_State* L) {
    Args args(L);
    // Called for its check: the two engine calls below work on the current table.
    table(L);
    // Rows are settled before the mismatch test, which has to see the table as EndTable would. The
    // scope closes last, once nothing else can refuse.
    engine::imgui::settleTableRows();
    if (const char* mismatch = engine::imgui::tableEndMismatch())
        refuseArgument(args, mismatch);
    closing(L, Scope::table);
    ImGui::EndTable();
    return 0;
}

int tableNextRow(lua_State* L) {
    Args args(L);
    const int flags = args.optWhole(0);
    const float height = args.optFinite(0.0f);
    table(L);
    ImGui::TableNextRow(flags, height);
    return 0;
}

int tableSetColumnIndex(lua_State* L) {
    Args args(L);
    const int column = args.whole();
    const ImGuiTable& t = table(L);
    requireColumn(L, t, column, false);
    // ImGui begins a cell here but no row, so one has to be open already. TableNextColumn differs:
    // it starts a row when it needs one.
    if (!t.IsInsideRow)
        refuseArgument(args, "no row: TableNextRow first");
    return pushBool(L, ImGui::TableSetColumnIndex(column));
}

int tableSetupColumn(lua_State* L) {
    Args args(L);
    const char* label = args.str();
    const int flags = args.optWhole(0);
    const float width = args.optNum(0.0f);
    // Narrowed through uint64_t so that a negative integer wraps in a defined way: -1 becomes
    // 4294967295. A value that is not a number gives 0, the same as an absent one.
    const ImGuiID userId = args.has() ? ImGuiID(uint64_t(lua_tointegerx(L, args.position(), nullptr))) : 0;
    ImGuiTable& t = table(L);
    // ImGui fixes the column layout at the first row and asserts on a setup after it.
    require(L, !t.IsLayoutLocked, "TableSetupColumn after the first row");
    // Also keeps the index into Columns below in range: in a table of 3 columns the fourth call
    // finds DeclColumnsCount at 3 and is refused.
    require(L, t.DeclColumnsCount < t.ColumnsCount, "TableSetupColumn more often than the table has columns");
    requireColumnSetup(args, t, flags, width);
    // A new table hides a DefaultHide column at its first setup.
    const bool hiddenByDefault = t.IsInitializing && (flags & ImGuiTableColumnFlags_DefaultHide);
    // DeclColumnsCount is still the index of the column being set up, as ImGui raises it inside
    // TableSetupColumn. The last argument is whether that column will be shown after the call,
    // which the default hiding can change.
    requireShownColumnLeft(args, t, t.DeclColumnsCount, flags,
                           t.Columns[t.DeclColumnsCount].IsUserEnabledNextFrame && !hiddenByDefault);
    ImGui::TableSetupColumn(label, flags, width, userId);
    return 0;
}

int tableSetupScrollFreeze(lua_State* L) {
    Args args(L);
    const int columns = args.whole();
    const int rows = args.whole();
    const ImGuiTable& t = table(L);
    // The column bound is the general maximum, not this table's own count: 10 passes in a table of
    // 3 columns, 64 does not.
    require(L, columns >= 0 && columns < kMaxTableColumns && rows >= 0 && rows < 128,
            "TableSetupScrollFreeze: columns 0 to 63, rows 0 to 127");
    // Freezing is part of the layout, so like TableSetupColumn it has to come before the first
    // row.
    if (t.IsLayoutLocked)
        refuseArgument(args, "after the first row: set up the table before it");
    ImGui::TableSetupScrollFreeze(columns, rows);
    return 0;
}

// ImGui starts the row and submits a header for each column itself, so the script needs no
// TableNextRow before it.
int tableHeadersRow(lua_State* L) {
    Args args(L);
    table(L);
    ImGui::TableHeadersRow();
    return 0;
}

int tableHeader(lua_State* L) {
    Args args(L);
    const char* label = args.str();
    table(L);
    ImGui::TableHeader(label);
    return 0;
}

// Moves to the next cell, or to the first one of a new row after the last column, so no row check
// is needed. The result says whether the column is visible, and a script may skip the cell's
// contents on false.
int tableNextColumn(lua_State* L) {
    Args args(L);
    table(L);
    return pushBool(L, ImGui::TableNextColumn());
}

int tableGetColumnName(lua_State* L) {
    Args args(L);
    const int column = args.optWhole(-1);
    // Outside a table there is no column range to check; ImGui then returns null and the script
    // gets nil.
    if (context().CurrentTable) {
        requireColumn(L, *context().CurrentTable, column, true);
        requireCurrentColumn(args, *context().CurrentTable, column);
    }
    const char* name = ImGui::TableGetColumnName(column);
    if (name)
        lua_pushstring(L, name);
    else
        lua_pushnil(L);
    return 1;
}

// Column -1 is the current one. The checks run from the table to the column to what would be left,
// so each can rely on those before it.
int tableSetColumnEnabled(lua_State* L) {
    Args args(L);
    const int column = args.optWhole(-1);
    const bool enabled = args.boolean();
    const ImGuiTable& t = table(L);
    requireHideableTable(args, t);
    requireColumn(L, t, column, true);
    requireCurrentColumn(args, t, column);
    // requireShownColumnLeft needs a real index: with -1 while the table is in column 2, the
    // target is 2.
    const int target = column == -1 ? t.CurrentColumn : column;
    // Only hiding can leave a table with no column shown, so enabling skips this. A column that
    // was not set up counts as having no flags.
    if (!enabled)
        requireShownColumnLeft(args, t, target, target < t.DeclColumnsCount ? t.Columns[target].Flags : 0, false);
    ImGui::TableSetColumnEnabled(column, enabled);
    return 0;
}

int tableSetBgColor(lua_State* L) {
    Args args(L);
    const int target = args.whole();
    const ImU32 colour = args.packed();
    const int column = args.optWhole(-1);
    ImGuiTable& t = table(L);
    // Leaves out None, so the script has to name a row or cell target.
    require(L, target > ImGuiTableBgTarget_None && target <= ImGuiTableBgTarget_CellBg,
            "TableSetBgColor needs a target of ImGui.TableBgTarget");
    requireColumn(L, t, column, true);
    // Runs after the range check because it judges target and column together.
    requireBackgroundTarget(args, t, target, column);
    ImGui::TableSetBgColor(target, colour, column);
    return 0;
}

// No table check here: outside a table ImGui answers these queries with 0.
int tableQuery(lua_State* L, int (*query)()) {
    Args args(L);
    return pushNumber(L, query());
}

int columns(lua_State* L) {
    Args args(L);
    const int count = args.optWhole(1);
    const char* id = args.optStr(nullptr);
    const bool border = args.optBool(true);
    // ImGui allocates by this count, so it is bounded before the call.
    if (count < 1 || count > kMaxColumns)
        luaL_error(L, "ImGui: Columns takes 1 to %d columns, not %d", kMaxColumns, count);
    const ImGuiOldColumns* current = window().DC.CurrentColumns;
    // Has to match how ImGui::Columns builds its flags from the border argument, or the comparison
    // below would misjudge whether the set changes.
    const int flags = border ? 0 : ImGuiOldColumnFlags_NoBorder;
    // ImGui keeps the current set when count and flags are equal and otherwise ends it. After
    // Columns(2), another Columns(2) changes nothing, while Columns(3) ends the set, which is
    // refused if a table was begun inside it.
    const bool ends = current && (current->Count != count || current->Flags != flags);
    if (ends && engine::imgui::columnsAroundTable())
        refuseArgument(args, "the columns were begun before the table: end the table first");
    ImGui::Columns(count, id, border);
    return 0;
}

// With no columns begun the getters may go on, since ImGui has an answer for that case, but the
// setters have nothing to change and are refused.
void requireLegacyColumn(lua_State* L, int column, bool needColumns) {
    ImGuiOldColumns* current = window().DC.CurrentColumns;
    if (!current) {
        require(L, !needColumns, "no columns to change: call Columns first");
        return;
    }
    if (column != -1 && (column < 0 || column >= current->Columns.Size))
        luaL_error(L, "ImGui: column %d out of range", column);
}

template <float (*Get)(int)>
int columnGetter(lua_State* L) {
    Args args(L);
    // Optional here, with -1 for the current column; columnSetter wants it given.
    const int column = args.optWhole(-1);
    requireLegacyColumn(L, column, false);
    return pushNumber(L, Get(column));
}

template <void (*Set)(int, float)>
int columnSetter(lua_State* L) {
    Args args(L);
    const int column = args.whole();
    const float value = args.num();
    // Has to come before Set, which works on the current columns without a fallback.
    requireLegacyColumn(L, column, true);
    Set(column, value);
    return 0;
}

float columnWidth(int column) { return ImGui::GetColumnWidth(column); }
float columnOffset(int column) { return ImGui::GetColumnOffset(column); }
void setColumnWidth(int column, float width) { ImGui::SetColumnWidth(column, width); }
void setColumnOffset(int column, float offset) { ImGui::SetColumnOffset(column, offset); }

int beginTabBar(lua_State* L) {
    Args args(L);
    const char* id = args.str();
    const int flags = args.optWhole(0);
    requireTabBarFlags(args, flags);
    const bool open = ImGui::BeginTabBar(id, flags);
    // A tab bar that returned false must not be ended, so it leaves no scope for endTabBar to
    // close.
    if (open)
        opened(Scope::tabBar);
    return pushBool(L, open);
}

int endTabBar(lua_State* L) {
    Args args(L);
    // ImGui asserts on an EndTabBar without a current bar, so the script gets an error instead.
    require(L, context().CurrentTabBar != nullptr, "EndTabBar without BeginTabBar returning true");
    closing(L, Scope::tabBar);
    ImGui::EndTabBar();
    return 0;
}

int beginTabItemChecked(lua_State* L) {
    Args args(L, Needs::frame);
    require(L, context().CurrentTabBar != nullptr, "BeginTabItem outside BeginTabBar/EndTabBar");
    // Called for its check, the label itself is dropped: beginWithOpenFlag makes its own Args and
    // reads the arguments from the first one again.
    itemLabel(args);
    return beginWithOpenFlag<&beginTabItem, &tabItemFlags>(L);
}

int endTabItem(lua_State* L) {
    Args args(L);
    // ImGui uses LastTabItemIdx to find the tab it ends, so a bar in which no tab was submitted
    // has to be refused.
    require(L, context().CurrentTabBar != nullptr && context().CurrentTabBar->LastTabItemIdx >= 0,
            "EndTabItem without BeginTabItem returning true");
    closing(L, Scope::tabItem);
    ImGui::EndTabItem();
    return 0;
}

// A button opens no scope and takes no EndTabItem; true means it was clicked.
int tabItemButton(lua_State* L) {
    Args args(L);
    require(L, context().CurrentTabBar != nullptr, "TabItemButton outside BeginTabBar/EndTabBar");
    const char* label = itemLabel(args);
    const int flags = args.optWhole(0);
    requireTabItemFlags(args, flags, true);
    return pushBool(L, ImGui::TabItemButton(label, flags));
}

// Script names and the functions behind them. Menu bars, tables, tab bars and tab items are
// tracked by a Scope recorded on a true Begin and closed by the matching End; popups, menus and
// tooltips are checked by the current window when they end.
const Function kFunctions[] = {
    {"BeginMenuBar",
     [](lua_State* L) -> int {
         Args args(L);
         // ImGui asserts on a second BeginMenuBar while the first is still appending.
         require(L, !window().DC.MenuBarAppending, "BeginMenuBar inside the window's menu bar: EndMenuBar first");
         const bool open = ImGui::BeginMenuBar();
         if (open)
             opened(Scope::menuBar);
         return pushBool(L, open);
     }},
    {"EndMenuBar", &endMenuBar},
    {"BeginMainMenuBar",
     [](lua_State* L) -> int {
         Args args(L);
         requireFirstMainMenuBar(L);
         // The name is the one ImGui itself gives the main menu bar's window.
         requireNewWindowBesideModal(L, "##MainMenuBar");
         // Noted before the call and whatever it returns, unlike the scope, which is recorded on
         // true alone.
         mainMenuBarBegun();
         const bool open = ImGui::BeginMainMenuBar();
         // The same scope as for a window's menu bar; EndMainMenuBar closes it.
         if (open)
             opened(Scope::menuBar);
         return pushBool(L, open);
     }},
    {"EndMainMenuBar", &endMainMenuBar},
    {"BeginMenu", &beginMenu},
    {"EndMenu", &menuEnd},
    {"MenuItem", &menuItem},
    {"MenuItem_4", &menuItemSelection},
    VEK_IMGUI_VOID(BeginTooltip),
    {"EndTooltip", &endTooltip},
    {"SetTooltip", &setTooltip},
    {"BeginPopup", &beginPopup},
    {"BeginPopupModal", &beginWithOpenFlag<&beginPopupModal, &popupModalFlags>},
    {"EndPopup", &popupEnd},
    {"OpenPopup", &openPopup},
    {"OpenPopupOnItemClick", &openPopupOnItemClick},
    VEK_IMGUI_VOID(CloseCurrentPopup),
    {"BeginPopupContextItem", &beginPopupContext<&contextItem, true>},
    {"BeginPopupContextWindow", &beginPopupContext<&contextWindow, false>},
    {"BeginPopupContextVoid", &beginPopupContext<&contextVoid, false>},
    {"IsPopupOpen", &isPopupOpen},
    {"BeginTable", &beginTable},
    {"EndTable", &endTable},
    {"TableNextRow", &tableNextRow},
    {"TableNextColumn", &tableNextColumn},
    {"TableSetColumnIndex", &tableSetColumnIndex},
    {"TableSetupColumn", &tableSetupColumn},
    {"TableSetupScrollFreeze", &tableSetupScrollFreeze},
    {"TableHeadersRow", &tableHeadersRow},
    {"TableHeader", &tableHeader},
    {"TableGetSortSpecs",
     [](lua_State* L) -> int {
         Args args(L);
         table(L);
         // Pushed with the table lifetime because ImGui owns the specs; beginTable releases such
         // objects before a new table can move them. ImGui locks the layout in this call, so
         // column setup has to come before it.
         args.module().records().push(L, &context(), ImGui::TableGetSortSpecs(), Lifetime::table);
         return 1;
     }},
    {"TableGetColumnCount", [](lua_State* L) -> int { return tableQuery(L, &ImGui::TableGetColumnCount); }},
    {"TableGetColumnIndex", [](lua_State* L) -> int { return tableQuery(L, &ImGui::TableGetColumnIndex); }},
    {"TableGetRowIndex", [](lua_State* L) -> int { return tableQuery(L, &ImGui::TableGetRowIndex); }},
    {"TableGetColumnName", &tableGetColumnName},
    {"TableSetColumnEnabled", &tableSetColumnEnabled},
    {"TableSetBgColor", &tableSetBgColor},
    {"Columns", &columns},
    VEK_IMGUI_VOID(NextColumn),
    VEK_IMGUI_NUMBER(GetColumnIndex),
    {"GetColumnWidth", &columnGetter<&columnWidth>},
    {"SetColumnWidth", &columnSetter<&setColumnWidth>},
    {"GetColumnOffset", &columnGetter<&columnOffset>},
    {"SetColumnOffset", &columnSetter<&setColumnOffset>},
    VEK_IMGUI_NUMBER(GetColumnsCount),
    {"BeginTabBar", &beginTabBar},
    {"EndTabBar", &endTabBar},
    {"BeginTabItem", &beginTabItemChecked},
    {"EndTabItem", &endTabItem},
    {"TabItemButton", &tabItemButton},
    {"SetTabItemClosed",
     [](lua_State* L) -> int {
         Args args(L);
         // No check for a tab bar: outside one ImGui has no tab to mark and does nothing.
         ImGui::SetTabItemClosed(args.str());
         return 0;
     }},
};

}  // namespace

// The span views a constant array of static storage, so it stays valid as long as the program
// runs.
std::span<const Function> menuFunctions() { return kFunctions; }

}  // namespace lua::imgui
