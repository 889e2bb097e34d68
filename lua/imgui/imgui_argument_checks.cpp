/*
 * Tests arguments against the library's own rules and turns a bad one into a Lua error that names
 * the running function. The checks compare flags and values with the current context, window or
 * table; a good argument returns quietly, and a bad one ends in refuseArgument, which does not
 * return. So a check must run before the library call it protects. Several read the current window
 * without testing it for null, relying on Args having been built for a frame. itemLabel and
 * hoveredFlags also read their argument and move the running position, while the other checks here
 * leave it alone.
 */
#include "lua/imgui/imgui_argument_checks.h"

#include <imgui_internal.h>

#include <string>

namespace lua::imgui {
namespace {

constexpr int kLibraryWindowFlags = ImGuiWindowFlags_ChildWindow | ImGuiWindowFlags_Tooltip | ImGuiWindowFlags_Popup |
                                    ImGuiWindowFlags_Modal | ImGuiWindowFlags_ChildMenu;
// A callback flag missing from this mask would pass requireTextInputFlags for a numeric input.
constexpr int kCallbackFlags = ImGuiInputTextFlags_CallbackCompletion | ImGuiInputTextFlags_CallbackHistory |
                               ImGuiInputTextFlags_CallbackAlways | ImGuiInputTextFlags_CallbackCharFilter |
                               ImGuiInputTextFlags_CallbackResize | ImGuiInputTextFlags_CallbackEdit;

// Subtracting 1 and masking clears the lowest set bit, so something remains only when two or more
// were set: 6 & 5 is 4 (several), 4 & 3 is 0 (one). No flag of the group gives 0 too and passes.
bool severalOf(int flags, int group) {
    const int chosen = flags & group;
    return (chosen & (chosen - 1)) != 0;
}

void requireAtMostOne(Args& args, int flags, int group, const char* groupName) {
    if (severalOf(flags, group))
        refuseArgument(args, (std::string("at most one of the ") + groupName + " flags").c_str());
}

// What the table's layout makes of a column's flags and the user's choice.
bool shownByLayout(const ImGuiTable& table, int flags, bool userEnabled) {
    // The user's choice counts only for a hideable column: with NoHide, or in a table without
    // Hideable, a column the user switched off is still shown. Disabled hides it in either case.
    const bool hideable = (table.Flags & ImGuiTableFlags_Hideable) && !(flags & ImGuiTableColumnFlags_NoHide);
    return (userEnabled || !hideable) && !(flags & ImGuiTableColumnFlags_Disabled);
}

}  // namespace

void refuseArgument(lua_State* L, const char* problem) {
    // functionName reads an upvalue of the running C function, so this has to be called in the
    // frame of a module function for the message to name it.
    luaL_error(L, "ImGui: %s: %s", functionName(L), problem);
    // luaL_error is declared to return int but leaves by raising the error; this tells the
    // compiler so, as [[noreturn]] requires.
    __builtin_unreachable();
}

const char* itemLabel(Args& args) {
    const char* label = args.str();
    const ImGuiWindow& window = *ImGui::GetCurrentContext()->CurrentWindow;
    // The library hashes a label with the top of the id stack as seed, and a label without
    // characters hashes to the seed itself. At the root that seed is the window's id; after PushID
    // it is another id, so the same label passes.
    if (ImHashStr(label, 0, window.IDStack.back()) == window.ID)
        refuseArgument(args, "an empty label at the root of a window: give the item an id after '##' or PushID first");
    return label;
}

void requireChildId(Args& args, ImGuiID id) {
    if (id == 0)
        refuseArgument(args, "a child window needs an id other than 0");
    // The child is an item of its parent, whose own id no item may have.
    if (id == ImGui::GetCurrentContext()->CurrentWindow->ID)
        refuseArgument(args, "a child window's id may not be its parent window's own");
}

void requireWindowFlags(Args& args, int flags, WindowKind kind) {
    if (flags & kLibraryWindowFlags)
        refuseArgument(args, "the window flags ChildWindow, Tooltip, Popup, Modal and ChildMenu are the library's own");
    if (kind == WindowKind::top && (flags & ImGuiWindowFlags_NavFlattened))
        refuseArgument(args, "NavFlattened is for child windows");
}

void requireColourFlags(Args& args, int flags, ColourFlagsUse use) {
    // Only the picker is exempt; editor and options are checked alike. A group with no flag set
    // passes, leaving the choice to the library.
    if (use != ColourFlagsUse::picker)
        requireAtMostOne(args, flags, ImGuiColorEditFlags_DisplayMask_, "Display");
    requireAtMostOne(args, flags, ImGuiColorEditFlags_DataTypeMask_, "DataType (Uint8, Float)");
    requireAtMostOne(args, flags, ImGuiColorEditFlags_PickerMask_, "Picker");
    requireAtMostOne(args, flags, ImGuiColorEditFlags_InputMask_, "Input");
}

void requireComboFlags(Args& args, int flags) {
    constexpr int kBoth = ImGuiComboFlags_NoArrowButton | ImGuiComboFlags_NoPreview;
    constexpr int kKnown = ImGuiComboFlags_PopupAlignLeft | ImGuiComboFlags_HeightMask_ | kBoth;
    // The library keeps the other bits for itself (a custom preview, which
    // takes no preview text).
    if (flags & ~kKnown)
        refuseArgument(args, "the combo flags are those of ImGui.ComboFlags");
    // Compared with the whole mask, since either flag alone is valid.
    if ((flags & kBoth) == kBoth)
        refuseArgument(args, "NoArrowButton and NoPreview do not go together");
    requireAtMostOne(args, flags, ImGuiComboFlags_HeightMask_, "Height");
}

void requireTabBarFlags(Args& args, int flags) {
    // This is a list of what is allowed, so a flag added to ImGui.TabBarFlags is refused until it
    // is added here.
    constexpr int kKnown = ImGuiTabBarFlags_Reorderable | ImGuiTabBarFlags_AutoSelectNewTabs |
                           ImGuiTabBarFlags_TabListPopupButton | ImGuiTabBarFlags_NoCloseWithMiddleMouseButton |
                           ImGuiTabBarFlags_NoTabListScrollingButtons | ImGuiTabBarFlags_NoTooltip |
                           ImGuiTabBarFlags_FittingPolicyMask_;
    if (flags & ~kKnown)
        refuseArgument(args, "the tab bar flags are those of ImGui.TabBarFlags");
}

void requireColumnSetup(Args& args, const ImGuiTable& table, int flags, float widthOrWeight) {
    requireAtMostOne(args, flags, ImGuiTableColumnFlags_WidthMask_, "Width");
    if (flags & ImGuiTableColumnFlags_StatusMask_)
        refuseArgument(args, "the status flags (IsEnabled, IsVisible, IsSorted, IsHovered) are for reading only");
    // IsDefaultSizingPolicy is set when the table was begun without a Sizing flag; then the
    // column's own Width flag or ScrollX has to settle the policy.
    const bool policyChosen = !table.IsDefaultSizingPolicy || (flags & ImGuiTableColumnFlags_WidthMask_) != 0 ||
                              (table.Flags & ImGuiTableFlags_ScrollX) != 0;
    // Written as a negated comparison so that NaN is refused as well. Without a policy 0 and -1
    // pass and 80 does not; with a Width flag on the column 80 passes.
    if (!policyChosen && !(widthOrWeight <= 0.0f))
        refuseArgument(args, "a width or weight needs a sizing policy: a Sizing flag of the table or a Width flag");
}

void requireTabItemFlags(Args& args, int flags, bool button) {
    constexpr int kBoth = ImGuiTabItemFlags_Leading | ImGuiTabItemFlags_Trailing;
    if ((flags & kBoth) == kBoth)
        refuseArgument(args, "Leading and Trailing do not go together");
    if (!button && (flags & ImGuiTabItemFlags_Button))
        refuseArgument(args, "the Button flag is TabItemButton's own");
}

void requireTextInputFlags(Args& args, int flags, TextInputKind kind) {
    if (kind != TextInputKind::multiline && (flags & ImGuiInputTextFlags_Multiline))
        refuseArgument(args, "the Multiline flag is InputTextMultiline's own");
    if (kind == TextInputKind::numeric && (flags & kCallbackFlags))
        refuseArgument(args, "a numeric input takes no callback flags");
    // Both flags claim the Tab key.
    if ((flags & ImGuiInputTextFlags_CallbackCompletion) && (flags & ImGuiInputTextFlags_AllowTabInput))
        refuseArgument(args, "CallbackCompletion and AllowTabInput do not go together");
    // History is asked for with the Up and Down keys, which move the cursor between lines here.
    if (kind == TextInputKind::multiline && (flags & ImGuiInputTextFlags_CallbackHistory))
        refuseArgument(args, "a multiline input has no history");
}

int hoveredFlags(Args& args, HoverTarget target) {
    constexpr int kWindowOnly = ImGuiHoveredFlags_ChildWindows | ImGuiHoveredFlags_RootWindow |
                                ImGuiHoveredFlags_AnyWindow | ImGuiHoveredFlags_NoPopupHierarchy;
    constexpr int kItemOnly = ImGuiHoveredFlags_AllowWhenOverlapped | ImGuiHoveredFlags_AllowWhenDisabled;
    // An absent argument reads as 0, which passes both tests.
    const int flags = args.optWhole(0);
    if (target == HoverTarget::item && (flags & kWindowOnly))
        refuseArgument(args, "HoveredFlags.ChildWindows, RootWindow, AnyWindow and NoPopupHierarchy are for windows only");
    if (target == HoverTarget::window && (flags & kItemOnly))
        refuseArgument(args, "HoveredFlags.AllowWhenOverlapped and AllowWhenDisabled are for items only");
    return flags;
}

void requireScrollRatio(Args& args, float ratio) {
    // The range test is negated as a whole so that NaN fails it too; 0 and 1 themselves pass.
    if (!(ratio >= 0.0f && ratio <= 1.0f))
        refuseArgument(args, "the centre ratio lies within 0 and 1");
}

void requireLastItemId(Args& args, const char* id) {
    // A null id means the script gave none. With a string id the last item does not matter.
    if (!id && ImGui::GetCurrentContext()->LastItemData.ID == 0)
        refuseArgument(args, "the last item has no id (text, for one): give the popup a string id");
}

void requireFontScale(Args& args, float scale) {
    // Refuses 0, negative scales and NaN, for which every comparison is false.
    if (!(scale > 0.0f))
        refuseArgument(args, "the scale must be above 0");
}

void requireCurrentColumn(Args& args, const ImGuiTable& table, int column) {
    // CurrentColumn stays below 0 until a column is entered. A column other than -1 is not
    // range-checked here.
    if (column == -1 && table.CurrentColumn < 0)
        refuseArgument(args, "column -1 is the current column, and there is none before TableNextColumn");
}

void requireTableColumnsKept(Args& args, const char* id, int columns) {
    ImGuiContext& g = *ImGui::GetCurrentContext();
    // Computes the id as BeginTable will, from the string and the top of the id stack, so no id
    // may be pushed or popped between this check and that call. An id not seen before gives null
    // and passes.
    const ImGuiTable* table = g.Tables.GetByKey(ImHashStr(id, 0, g.CurrentWindow->IDStack.back()));
    // Only a table already begun in this frame is bound to its count: 3 columns in the last frame
    // and 4 now pass, 3 earlier in this frame and 4 now are refused.
    if (table && table->LastFrameActive == g.FrameCount && table->ColumnsCount != columns)
        refuseArgument(args, "a table of this id was begun in this frame with another number of columns");
}

void requireHideableTable(Args& args, const ImGuiTable& table) {
    if (!(table.Flags & ImGuiTableFlags_Hideable))
        refuseArgument(args, "the table needs TableFlags.Hideable");
}

void requireShownColumnLeft(Args& args, const ImGuiTable& table, int column, int flags, bool userEnabled) {
    if (shownByLayout(table, flags, userEnabled))
        return;
    // The column itself is skipped, since its stored flags and choice are about to be replaced. In
    // a hideable table of two columns with column 0 already hidden, hiding column 1 finds nothing
    // shown and is refused.
    for (int n = 0; n < table.ColumnsCount; ++n) {
        const ImGuiTableColumn& other = table.Columns[n];
        // Columns from DeclColumnsCount on may still hold flags of an earlier frame, so they count
        // as having none.
        const int declared = n < table.DeclColumnsCount ? other.Flags : 0;
        // The pending choice is read, not the one in force, so that several columns hidden in the
        // same frame are counted together.
        if (n != column && shownByLayout(table, declared, other.IsUserEnabledNextFrame))
            return;
    }
    refuseArgument(args, "the table's other columns are hidden or disabled: one column stays shown");
}

void requireBackgroundTarget(Args& args, const ImGuiTable& table, int target, int column) {
    if (target != ImGuiTableBgTarget_CellBg) {
        if (column != -1)
            refuseArgument(args, "a row colour takes no column (or -1)");
        return;
    }
    if (!table.IsInsideRow)
        refuseArgument(args, "a cell colour needs a row: TableNextRow first");
    requireCurrentColumn(args, table, column);
    const int cell = column == -1 ? table.CurrentColumn : column;
    // The index of the row's latest cell record, below 0 while the row has none.
    const int last = table.RowCellDataCurrent;
    // Each change of column in a row takes the next cell record.
    if (last >= 0 && table.RowCellData[last].Column == cell)
        return;
    // Only the latest record is compared, so going back to an earlier cell takes a new one. With 3
    // columns, colouring cells 0, 1, 0 fills records 0 to 2; cell 1 after that would need record 3
    // and is refused.
    if (last + 1 >= table.ColumnsCount)
        refuseArgument(args, "a row takes as many changes of cell colour as the table has columns");
}

}  // namespace lua::imgui
