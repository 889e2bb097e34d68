/*
 * Fills the Lua module ImGui with one submodule for each enumeration, so that a script can write
 * ImGui.Dir.Left where the library takes an integer. Data flows one way: macro M turns a library
 * constant into a name and value pair, kTables groups the pairs, and addTable copies one group
 * into the Lua state. addEnumerations walks the groups and also builds Key, whose values come from
 * the engine's key layout instead of from library constants. addViewportFlags adds one more group
 * by itself, with the same helper.
 */
#include <imgui.h>

#include <initializer_list>
#include <string_view>

#include "engine/imgui/imgui_keys.h"
#include "lua/imgui/imgui_module.h"
#include "lua/kit/lua_kit.h"

// The enumeration tables of the module, each a read-only table of integer
// members holding the values of the library built here. Members the library
// lacks (the docking ones) are left out; the keys follow the named-key
// layout of engine/imgui/imgui_keys.h.
namespace lua::imgui {
namespace {

// One name and value pair. It stays an aggregate without constructors, because M and the
// hand-written rows build it from a plain braced pair.
struct Member {
    const char* name;
    // Signed, so that a negative member survives: ImGuiDir_None is -1 and reaches Lua as -1, not
    // as a large positive number.
    lua_Integer value;
};

// One enumeration: the submodule's name and its pairs. The strings are bare pointers and must
// outlive the table; the rows here pass string literals, which last for the whole program.
struct Table {
    const char* name;
    // An initializer_list only refers to its backing array and owns nothing. For kTables the array
    // lasts as long as the table, but for a Table built as a function argument it ends with the
    // calling statement, so such a Table may be read during the call and must not be stored for
    // later.
    std::initializer_list<Member> members;
};

// M(Dir, Left) becomes {"Left", lua_Integer(ImGuiDir_Left)}: the member is turned into text for
// Lua and also pasted behind the table name to form the library's constant. One spelling gives
// both, so they cannot drift apart, and a member that the library lacks stops the build. It works
// only where the constant is named ImGui, the table name, an underscore and the member.
#define M(table, member) {#member, lua_Integer(ImGui##table##_##member)}

// Each row becomes a submodule under its first string. ModFlags is written out by hand because its
// constants start with ImGuiKeyModFlags_, which M would not form from the table name. Some flag
// members are already combinations: NoNav of WindowFlags is NoNavInputs and NoNavFocus together.
// Rows such as Dir or Col hold running numbers, with COUNT one past the last: Dir runs from 0 for
// Left to 3 for Down, so its COUNT is 4. The SortDirection row also triggers the building of Key
// in addEnumerations.
const Table kTables[] = {
    {"WindowFlags", {M(WindowFlags, None), M(WindowFlags, NoTitleBar), M(WindowFlags, NoResize), M(WindowFlags, NoMove), M(WindowFlags, NoScrollbar), M(WindowFlags, NoScrollWithMouse), M(WindowFlags, NoCollapse), M(WindowFlags, AlwaysAutoResize), M(WindowFlags, NoBackground), M(WindowFlags, NoSavedSettings), M(WindowFlags, NoMouseInputs), M(WindowFlags, MenuBar), M(WindowFlags, HorizontalScrollbar), M(WindowFlags, NoFocusOnAppearing), M(WindowFlags, NoBringToFrontOnFocus), M(WindowFlags, AlwaysVerticalScrollbar), M(WindowFlags, AlwaysHorizontalScrollbar), M(WindowFlags, AlwaysUseWindowPadding), M(WindowFlags, NoNavInputs), M(WindowFlags, NoNavFocus), M(WindowFlags, UnsavedDocument), M(WindowFlags, NoNav), M(WindowFlags, NoDecoration), M(WindowFlags, NoInputs), M(WindowFlags, NavFlattened), M(WindowFlags, ChildWindow), M(WindowFlags, Tooltip), M(WindowFlags, Popup), M(WindowFlags, Modal), M(WindowFlags, ChildMenu)}},
    {"InputTextFlags", {M(InputTextFlags, None), M(InputTextFlags, CharsDecimal), M(InputTextFlags, CharsHexadecimal), M(InputTextFlags, CharsUppercase), M(InputTextFlags, CharsNoBlank), M(InputTextFlags, AutoSelectAll), M(InputTextFlags, EnterReturnsTrue), M(InputTextFlags, CallbackCompletion), M(InputTextFlags, CallbackHistory), M(InputTextFlags, CallbackAlways), M(InputTextFlags, CallbackCharFilter), M(InputTextFlags, AllowTabInput), M(InputTextFlags, CtrlEnterForNewLine), M(InputTextFlags, NoHorizontalScroll), M(InputTextFlags, AlwaysOverwrite), M(InputTextFlags, ReadOnly), M(InputTextFlags, Password), M(InputTextFlags, NoUndoRedo), M(InputTextFlags, CharsScientific), M(InputTextFlags, CallbackResize), M(InputTextFlags, CallbackEdit)}},
    {"TreeNodeFlags", {M(TreeNodeFlags, None), M(TreeNodeFlags, Selected), M(TreeNodeFlags, Framed), M(TreeNodeFlags, AllowItemOverlap), M(TreeNodeFlags, NoTreePushOnOpen), M(TreeNodeFlags, NoAutoOpenOnLog), M(TreeNodeFlags, DefaultOpen), M(TreeNodeFlags, OpenOnDoubleClick), M(TreeNodeFlags, OpenOnArrow), M(TreeNodeFlags, Leaf), M(TreeNodeFlags, Bullet), M(TreeNodeFlags, FramePadding), M(TreeNodeFlags, SpanAvailWidth), M(TreeNodeFlags, SpanFullWidth), M(TreeNodeFlags, NavLeftJumpsBackHere), M(TreeNodeFlags, CollapsingHeader)}},
    {"PopupFlags", {M(PopupFlags, None), M(PopupFlags, MouseButtonLeft), M(PopupFlags, MouseButtonRight), M(PopupFlags, MouseButtonMiddle), M(PopupFlags, NoOpenOverExistingPopup), M(PopupFlags, NoOpenOverItems), M(PopupFlags, AnyPopupId), M(PopupFlags, AnyPopupLevel), M(PopupFlags, AnyPopup)}},
    {"SelectableFlags", {M(SelectableFlags, None), M(SelectableFlags, DontClosePopups), M(SelectableFlags, SpanAllColumns), M(SelectableFlags, AllowDoubleClick), M(SelectableFlags, Disabled), M(SelectableFlags, AllowItemOverlap)}},
    {"ComboFlags", {M(ComboFlags, None), M(ComboFlags, PopupAlignLeft), M(ComboFlags, HeightSmall), M(ComboFlags, HeightRegular), M(ComboFlags, HeightLarge), M(ComboFlags, HeightLargest), M(ComboFlags, NoArrowButton), M(ComboFlags, NoPreview)}},
    {"TabBarFlags", {M(TabBarFlags, None), M(TabBarFlags, Reorderable), M(TabBarFlags, AutoSelectNewTabs), M(TabBarFlags, TabListPopupButton), M(TabBarFlags, NoCloseWithMiddleMouseButton), M(TabBarFlags, NoTabListScrollingButtons), M(TabBarFlags, NoTooltip), M(TabBarFlags, FittingPolicyResizeDown), M(TabBarFlags, FittingPolicyScroll)}},
    {"TabItemFlags", {M(TabItemFlags, None), M(TabItemFlags, UnsavedDocument), M(TabItemFlags, SetSelected), M(TabItemFlags, NoCloseWithMiddleMouseButton), M(TabItemFlags, NoPushId), M(TabItemFlags, NoTooltip), M(TabItemFlags, NoReorder), M(TabItemFlags, Leading), M(TabItemFlags, Trailing)}},
    {"TableFlags", {M(TableFlags, None), M(TableFlags, Resizable), M(TableFlags, Reorderable), M(TableFlags, Hideable), M(TableFlags, Sortable), M(TableFlags, NoSavedSettings), M(TableFlags, ContextMenuInBody), M(TableFlags, RowBg), M(TableFlags, BordersInnerH), M(TableFlags, BordersOuterH), M(TableFlags, BordersInnerV), M(TableFlags, BordersOuterV), M(TableFlags, BordersH), M(TableFlags, BordersV), M(TableFlags, BordersInner), M(TableFlags, BordersOuter), M(TableFlags, Borders), M(TableFlags, NoBordersInBody), M(TableFlags, NoBordersInBodyUntilResize), M(TableFlags, SizingFixedFit), M(TableFlags, SizingFixedSame), M(TableFlags, SizingStretchProp), M(TableFlags, SizingStretchSame), M(TableFlags, NoHostExtendX), M(TableFlags, NoHostExtendY), M(TableFlags, NoKeepColumnsVisible), M(TableFlags, PreciseWidths), M(TableFlags, NoClip), M(TableFlags, PadOuterX), M(TableFlags, NoPadOuterX), M(TableFlags, NoPadInnerX), M(TableFlags, ScrollX), M(TableFlags, ScrollY), M(TableFlags, SortMulti), M(TableFlags, SortTristate)}},
    {"TableColumnFlags", {M(TableColumnFlags, None), M(TableColumnFlags, Disabled), M(TableColumnFlags, DefaultHide), M(TableColumnFlags, DefaultSort), M(TableColumnFlags, WidthStretch), M(TableColumnFlags, WidthFixed), M(TableColumnFlags, NoResize), M(TableColumnFlags, NoReorder), M(TableColumnFlags, NoHide), M(TableColumnFlags, NoClip), M(TableColumnFlags, NoSort), M(TableColumnFlags, NoSortAscending), M(TableColumnFlags, NoSortDescending), M(TableColumnFlags, NoHeaderLabel), M(TableColumnFlags, NoHeaderWidth), M(TableColumnFlags, PreferSortAscending), M(TableColumnFlags, PreferSortDescending), M(TableColumnFlags, IndentEnable), M(TableColumnFlags, IndentDisable), M(TableColumnFlags, IsEnabled), M(TableColumnFlags, IsVisible), M(TableColumnFlags, IsSorted), M(TableColumnFlags, IsHovered)}},
    {"TableRowFlags", {M(TableRowFlags, None), M(TableRowFlags, Headers)}},
    {"TableBgTarget", {M(TableBgTarget, None), M(TableBgTarget, RowBg0), M(TableBgTarget, RowBg1), M(TableBgTarget, CellBg)}},
    {"FocusedFlags", {M(FocusedFlags, None), M(FocusedFlags, ChildWindows), M(FocusedFlags, RootWindow), M(FocusedFlags, AnyWindow), M(FocusedFlags, NoPopupHierarchy), M(FocusedFlags, RootAndChildWindows)}},
    {"HoveredFlags", {M(HoveredFlags, None), M(HoveredFlags, ChildWindows), M(HoveredFlags, RootWindow), M(HoveredFlags, AnyWindow), M(HoveredFlags, NoPopupHierarchy), M(HoveredFlags, AllowWhenBlockedByPopup), M(HoveredFlags, AllowWhenBlockedByActiveItem), M(HoveredFlags, AllowWhenOverlapped), M(HoveredFlags, AllowWhenDisabled), M(HoveredFlags, RectOnly), M(HoveredFlags, RootAndChildWindows)}},
    {"DragDropFlags", {M(DragDropFlags, None), M(DragDropFlags, SourceNoPreviewTooltip), M(DragDropFlags, SourceNoDisableHover), M(DragDropFlags, SourceNoHoldToOpenOthers), M(DragDropFlags, SourceAllowNullID), M(DragDropFlags, SourceExtern), M(DragDropFlags, SourceAutoExpirePayload), M(DragDropFlags, AcceptBeforeDelivery), M(DragDropFlags, AcceptNoDrawDefaultRect), M(DragDropFlags, AcceptNoPreviewTooltip), M(DragDropFlags, AcceptPeekOnly)}},
    {"DataType", {M(DataType, S8), M(DataType, U8), M(DataType, S16), M(DataType, U16), M(DataType, S32), M(DataType, U32), M(DataType, S64), M(DataType, U64), M(DataType, Float), M(DataType, Double), M(DataType, COUNT)}},
    {"Dir", {M(Dir, None), M(Dir, Left), M(Dir, Right), M(Dir, Up), M(Dir, Down), M(Dir, COUNT)}},
    {"SortDirection", {M(SortDirection, None), M(SortDirection, Ascending), M(SortDirection, Descending)}},
    {"ModFlags", {{"None", ImGuiKeyModFlags_None}, {"Ctrl", ImGuiKeyModFlags_Ctrl}, {"Shift", ImGuiKeyModFlags_Shift}, {"Alt", ImGuiKeyModFlags_Alt}, {"Super", ImGuiKeyModFlags_Super}}},
    {"NavInput", {M(NavInput, Activate), M(NavInput, Cancel), M(NavInput, Input), M(NavInput, Menu), M(NavInput, DpadLeft), M(NavInput, DpadRight), M(NavInput, DpadUp), M(NavInput, DpadDown), M(NavInput, LStickLeft), M(NavInput, LStickRight), M(NavInput, LStickUp), M(NavInput, LStickDown), M(NavInput, FocusPrev), M(NavInput, FocusNext), M(NavInput, TweakSlow), M(NavInput, TweakFast), M(NavInput, COUNT)}},
    {"ConfigFlags", {M(ConfigFlags, None), M(ConfigFlags, NavEnableKeyboard), M(ConfigFlags, NavEnableGamepad), M(ConfigFlags, NavEnableSetMousePos), M(ConfigFlags, NavNoCaptureKeyboard), M(ConfigFlags, NoMouse), M(ConfigFlags, NoMouseCursorChange), M(ConfigFlags, IsSRGB), M(ConfigFlags, IsTouchScreen)}},
    {"BackendFlags", {M(BackendFlags, None), M(BackendFlags, HasGamepad), M(BackendFlags, HasMouseCursors), M(BackendFlags, HasSetMousePos), M(BackendFlags, RendererHasVtxOffset)}},
    {"Col", {M(Col, Text), M(Col, TextDisabled), M(Col, WindowBg), M(Col, ChildBg), M(Col, PopupBg), M(Col, Border), M(Col, BorderShadow), M(Col, FrameBg), M(Col, FrameBgHovered), M(Col, FrameBgActive), M(Col, TitleBg), M(Col, TitleBgActive), M(Col, TitleBgCollapsed), M(Col, MenuBarBg), M(Col, ScrollbarBg), M(Col, ScrollbarGrab), M(Col, ScrollbarGrabHovered), M(Col, ScrollbarGrabActive), M(Col, CheckMark), M(Col, SliderGrab), M(Col, SliderGrabActive), M(Col, Button), M(Col, ButtonHovered), M(Col, ButtonActive), M(Col, Header), M(Col, HeaderHovered), M(Col, HeaderActive), M(Col, Separator), M(Col, SeparatorHovered), M(Col, SeparatorActive), M(Col, ResizeGrip), M(Col, ResizeGripHovered), M(Col, ResizeGripActive), M(Col, Tab), M(Col, TabHovered), M(Col, TabActive), M(Col, TabUnfocused), M(Col, TabUnfocusedActive), M(Col, PlotLines), M(Col, PlotLinesHovered), M(Col, PlotHistogram), M(Col, PlotHistogramHovered), M(Col, TableHeaderBg), M(Col, TableBorderStrong), M(Col, TableBorderLight), M(Col, TableRowBg), M(Col, TableRowBgAlt), M(Col, TextSelectedBg), M(Col, DragDropTarget), M(Col, NavHighlight), M(Col, NavWindowingHighlight), M(Col, NavWindowingDimBg), M(Col, ModalWindowDimBg), M(Col, COUNT)}},
    {"StyleVar", {M(StyleVar, Alpha), M(StyleVar, DisabledAlpha), M(StyleVar, WindowPadding), M(StyleVar, WindowRounding), M(StyleVar, WindowBorderSize), M(StyleVar, WindowMinSize), M(StyleVar, WindowTitleAlign), M(StyleVar, ChildRounding), M(StyleVar, ChildBorderSize), M(StyleVar, PopupRounding), M(StyleVar, PopupBorderSize), M(StyleVar, FramePadding), M(StyleVar, FrameRounding), M(StyleVar, FrameBorderSize), M(StyleVar, ItemSpacing), M(StyleVar, ItemInnerSpacing), M(StyleVar, IndentSpacing), M(StyleVar, CellPadding), M(StyleVar, ScrollbarSize), M(StyleVar, ScrollbarRounding), M(StyleVar, GrabMinSize), M(StyleVar, GrabRounding), M(StyleVar, TabRounding), M(StyleVar, ButtonTextAlign), M(StyleVar, SelectableTextAlign), M(StyleVar, COUNT)}},
    {"ButtonFlags", {M(ButtonFlags, None), M(ButtonFlags, MouseButtonLeft), M(ButtonFlags, MouseButtonRight), M(ButtonFlags, MouseButtonMiddle)}},
    {"ColorEditFlags", {M(ColorEditFlags, None), M(ColorEditFlags, NoAlpha), M(ColorEditFlags, NoPicker), M(ColorEditFlags, NoOptions), M(ColorEditFlags, NoSmallPreview), M(ColorEditFlags, NoInputs), M(ColorEditFlags, NoTooltip), M(ColorEditFlags, NoLabel), M(ColorEditFlags, NoSidePreview), M(ColorEditFlags, NoDragDrop), M(ColorEditFlags, NoBorder), M(ColorEditFlags, AlphaBar), M(ColorEditFlags, AlphaPreview), M(ColorEditFlags, AlphaPreviewHalf), M(ColorEditFlags, HDR), M(ColorEditFlags, DisplayRGB), M(ColorEditFlags, DisplayHSV), M(ColorEditFlags, DisplayHex), M(ColorEditFlags, Uint8), M(ColorEditFlags, Float), M(ColorEditFlags, PickerHueBar), M(ColorEditFlags, PickerHueWheel), M(ColorEditFlags, InputRGB), M(ColorEditFlags, InputHSV)}},
    {"SliderFlags", {M(SliderFlags, None), M(SliderFlags, AlwaysClamp), M(SliderFlags, Logarithmic), M(SliderFlags, NoRoundToFormat), M(SliderFlags, NoInput)}},
    {"MouseButton", {M(MouseButton, Left), M(MouseButton, Right), M(MouseButton, Middle), M(MouseButton, COUNT)}},
    {"MouseCursor", {M(MouseCursor, None), M(MouseCursor, Arrow), M(MouseCursor, TextInput), M(MouseCursor, ResizeAll), M(MouseCursor, ResizeNS), M(MouseCursor, ResizeEW), M(MouseCursor, ResizeNESW), M(MouseCursor, ResizeNWSE), M(MouseCursor, Hand), M(MouseCursor, NotAllowed), M(MouseCursor, COUNT)}},
    {"Cond", {M(Cond, None), M(Cond, Always), M(Cond, Once), M(Cond, FirstUseEver), M(Cond, Appearing)}},
};
// Names only, since the values are looked up when the module is filled. Apart from None and COUNT,
// each entry is handed to engine::imgui::keyCode, so its spelling must be one that function knows;
// a misspelt entry still compiles, unlike a wrong member given to M. The name 0 is not a Lua
// identifier, so a script reaches it as ImGui.Key["0"], while ImGui.Key.A works directly.
const char* const kKeyMembers[] = {"None", "Tab", "LeftArrow", "RightArrow", "UpArrow", "DownArrow", "PageUp", "PageDown", "Home", "End", "Insert", "Delete", "Backspace", "Space", "Enter", "Escape", "LeftCtrl", "RightCtrl", "Menu", "0", "A", "K", "U", "F1", "F7", "Apostrophe", "Comma", "Minus", "Period", "Slash", "Semicolon", "Equal", "LeftBracket", "Backslash", "RightBracket", "GraveAccent", "CapsLock", "ScrollLock", "NumLock", "PrintScreen", "Pause", "Keypad0", "Keypad5", "KeypadDecimal", "KeypadDivide", "KeypadMultiply", "KeypadSubtract", "KeypadAdd", "KeypadEnter", "KeypadEqual", "GamepadStart", "GamepadBack", "GamepadFaceUp", "GamepadFaceDown", "GamepadFaceLeft", "GamepadFaceRight", "GamepadDpadUp", "GamepadDpadDown", "GamepadDpadLeft", "GamepadDpadRight", "GamepadL1", "GamepadR1", "GamepadL2", "GamepadR2", "GamepadL3", "GamepadR3", "GamepadLStickUp", "GamepadLStickDown", "GamepadLStickLeft", "GamepadLStickRight", "GamepadRStickUp", "GamepadRStickDown", "GamepadRStickLeft", "GamepadRStickRight", "ModCtrl", "COUNT"};

// Adds one enumeration below module. beginModule returns a separate Module object for the
// submodule, so the caller can go on using module for the next table. The members are read within
// the call and the Table is not kept, which is why a temporary may be passed.
void addTable(LuaIntf::Module& module, const Table& table) {
    LuaIntf::Module sub = module.beginModule(table.name);
    for (const Member& member : table.members)
        sub.addConstant(member.name, member.value);
}

}  // namespace

// Adds the rows of kTables in order, with Key straight after SortDirection. ViewportFlags is not
// among them: a state that should have it needs addViewportFlags as well.
void addEnumerations(lua_State* L) {
    // The name must match the one in addViewportFlags, as beginModule opens a module that already
    // exists and creates it otherwise; another spelling would split the enumerations over two
    // globals.
    LuaIntf::Module module = LuaIntf::LuaBinding(L).beginModule("ImGui");
    for (const Table& table : kTables) {
        addTable(module, table);
        // Compared as a string_view because table.name is a bare pointer, and comparing two
        // pointers would compare addresses instead of text. The condition holds for one row, so
        // Key is built once. If that row were renamed or dropped, the code would still compile but
        // ImGui.Key would be missing.
        if (std::string_view(table.name) == "SortDirection") {
            LuaIntf::Module keys = module.beginModule("Key");
            for (const char* name : kKeyMembers) {
                const std::string_view member(name);
                // None and COUNT are settled first, so keyCode receives only the remaining names.
                // None gives 0, COUNT gives kKeyCount, and Tab gives what keyCode returns for it.
                // The count therefore follows the engine's layout and not the library's own
                // enumeration.
                const int code = member == "None" ? 0 : member == "COUNT" ? engine::imgui::kKeyCount
                                                                          : engine::imgui::keyCode(name);
                keys.addConstant(name, lua_Integer(code));
            }
        }
    }
}

// Shares no state with addEnumerations and opens the module by the same name, so this table sits
// beside the others in the state passed in.
void addViewportFlags(lua_State* L) {
    LuaIntf::Module module = LuaIntf::LuaBinding(L).beginModule("ImGui");
    // The braces build a temporary Table whose member array lives until this statement ends. That
    // is long enough, as addTable hands over each pair before it returns.
    addTable(module, {"ViewportFlags", {M(ViewportFlags, None), M(ViewportFlags, IsPlatformWindow),
                                        M(ViewportFlags, IsPlatformMonitor), M(ViewportFlags, OwnedByApp)}});
}

}  // namespace lua::imgui
