// Logging, drag and drop sources and targets, disabled blocks, clip
// rectangles, focus, item queries, the main viewport, time, style colour
// names, child frames, text measuring, colour conversion, the keyboard
// (keys by the named-key layout), the mouse, the clipboard, the settings
// file and the version check.
#include <cstring>

#include "engine/imgui/imgui_keys.h"
#include "engine/imgui/imgui_settings_files.h"
#include "lua/imgui/imgui_argument_checks.h"
#include "lua/imgui/imgui_function_macros.h"
#include "lua/imgui/imgui_guards.h"
#include "lua/imgui/imgui_module.h"
#include "lua/imgui/imgui_scopes.h"
#include "lua/kit/lua_kit.h"

namespace lua::imgui {
namespace {

// A window keeps two clip rectangles of its own (outer and inner) on its
// draw list while it is open; End takes the inner one off.
constexpr int kWindowClipRects = 2;

// One binding for the log targets that take only a depth. An absent depth becomes -1, for which
// the library uses its own default depth for opening tree nodes.
template <void (*Log)(int)>
int logTo(lua_State* L) {
    Args args(L);
    Log(args.optWhole(-1));
    return 0;
}

void logToTty(int depth) { ImGui::LogToTTY(depth); }
void logToClipboard(int depth) { ImGui::LogToClipboard(depth); }

int logToFile(lua_State* L) {
    Args args(L);
    const int depth = args.optWhole(-1);
    // Without a file name the library gets null and falls back on the LogFilename of its IO.
    ImGui::LogToFile(depth, args.optStr(nullptr));
    return 0;
}

int logText(lua_State* L) {
    Args args(L);
    // The text is passed as an argument of "%s", so a percent sign in it is logged as it stands
    // and not read as a format.
    ImGui::LogText("%s", textArgument(args));
    return 0;
}

int beginDragDropSource(lua_State* L) {
    Args args(L);
    const int flags = args.optWhole(0);
    const ImGuiContext& g = context();
    // Three cases pass: a window that skips its items, a last item with an id, and flags that do
    // without one. Plain text, for example, leaves the id 0, so a source after it needs one of the
    // two flags.
    require(L, window().SkipItems || g.LastItemData.ID != 0 ||
                   (flags & (ImGuiDragDropFlags_SourceAllowNullID | ImGuiDragDropFlags_SourceExtern)) != 0,
            "BeginDragDropSource after an item without id needs DragDropFlags.SourceAllowNullID");
    return pushBool(L, ImGui::BeginDragDropSource(flags));
}

int endDragDropSource(lua_State* L) {
    Args args(L);
    // DragDropActive alone would not do: a drag stays active over many frames, while
    // DragDropWithinSource is set only between a begin that returned true and its end.
    require(L, context().DragDropActive && context().DragDropWithinSource,
            "EndDragDropSource without BeginDragDropSource returning true");
    // The source's preview is a tooltip that EndDragDropSource ends: it must
    // be the current window, and may end.
    if (!(context().DragDropSourceFlags & ImGuiDragDropFlags_SourceNoPreviewTooltip)) {
        require(L, (window().Flags & ImGuiWindowFlags_Tooltip) != 0,
                "EndDragDropSource: a window begun after BeginDragDropSource is still open: End it first");
        requireWindowMayEnd(L);
    }
    ImGui::EndDragDropSource();
    return 0;
}

int endDragDropTarget(lua_State* L) {
    Args args(L);
    // A drag is active inside a source block too, so the second flag is what tells that a target
    // was begun.
    require(L, context().DragDropActive && context().DragDropWithinTarget,
            "EndDragDropTarget without BeginDragDropTarget returning true");
    ImGui::EndDragDropTarget();
    return 0;
}

int beginDisabled(lua_State* L) {
    Args args(L);
    ImGui::BeginDisabled(args.optBool(true));
    // The library pushes an entry even for BeginDisabled(false), so the scope is recorded whatever
    // the argument was, and EndDisabled is due in both cases.
    opened(Scope::disabled);
    return 0;
}

int endDisabled(lua_State* L) {
    Args args(L);
    // The count covers the whole context and cannot tell whose entry is innermost; closing does
    // that. With PushButtonRepeat still open inside the block the count is 1, yet closing refuses
    // until the flag is popped.
    require(L, context().DisabledStackSize > 0, "EndDisabled without BeginDisabled");
    closing(L, Scope::disabled);
    ImGui::EndDisabled();
    return 0;
}

int pushClipRect(lua_State* L) {
    Args args(L);
    // The corners are read into locals because each read moves on to the next argument and C++
    // leaves the order of evaluation within a call open.
    const ImVec2 low = args.pair();
    const ImVec2 high = args.pair();
    ImGui::PushClipRect(low, high, args.boolean());
    opened(Scope::clipRect);
    return 0;
}

int popClipRect(lua_State* L) {
    Args args(L);
    // With nothing pushed the size is 2 and the pop is refused; after one PushClipRect it is 3. A
    // rectangle pushed through the draw list raises the size as well, so closing still has to tell
    // the two kinds apart.
    require(L, window().DrawList->_ClipRectStack.Size > kWindowClipRects, "PopClipRect without PushClipRect");
    closing(L, Scope::clipRect);
    ImGui::PopClipRect();
    return 0;
}

int setKeyboardFocusHere(lua_State* L) {
    Args args(L);
    const int offset = args.optWhole(0);
    // -1 means the previous item, 0 the next one and 1 the one after that; the library asserts on
    // an offset below -1.
    require(L, offset >= -1, "SetKeyboardFocusHere takes an offset of -1 or more");
    ImGui::SetKeyboardFocusHere(offset);
    return 0;
}

int isItemClicked(lua_State* L) {
    Args args(L);
    // An absent button means 0, the left one.
    const int button = args.has() ? args.button() : 0;
    return pushBool(L, ImGui::IsItemClicked(button));
}

int isRectVisible(lua_State* L) {
    Args args(L);
    // Two forms share the name: four or more arguments are two corners in screen coordinates,
    // fewer are a size measured from the window's cursor position.
    if (args.count() >= 4) {
        const ImVec2 low = args.pair();
        return pushBool(L, ImGui::IsRectVisible(low, args.pair()));
    }
    return pushBool(L, ImGui::IsRectVisible(args.pair()));
}

int getStyleColorName(lua_State* L) {
    Args args(L, Needs::nothing);
    const int index = args.whole();
    // An index outside the colour table gives nil here, since the library asserts on one it does
    // not know.
    if (index < 0 || index >= ImGuiCol_COUNT) {
        lua_pushnil(L);
        return 1;
    }
    lua_pushstring(L, ImGui::GetStyleColorName(index));
    return 1;
}

int beginChildFrame(lua_State* L) {
    Args args(L);
    const ImGuiID id = args.uinteger();
    const ImVec2 size = args.pair();
    const int flags = args.optWhole(0);
    // Everything is checked before the library begins the child, so that a refused call leaves no
    // window open behind it.
    requireChildId(args, id);
    requireWindowFlags(args, flags, WindowKind::child);
    useParentWindow();
    // As with BeginChild, the result only tells whether the contents are worth drawing:
    // EndChildFrame is due after false too.
    return pushBool(L, ImGui::BeginChildFrame(id, size, flags));
}

int endChildFrame(lua_State* L) {
    Args args(L);
    // This has to come first, because EndChildFrame leaves the window and the check is about the
    // one that is still current.
    requireWindowEnd(L, true);
    ImGui::EndChildFrame();
    return 0;
}

int calcTextSize(lua_State* L) {
    Args args(L);
    const char* text = args.str();
    // The end of the text within the same string cannot come from Lua: the
    // second argument is ignored and the whole text measured.
    args.moveTo(3);
    // With hide set the measuring stops at the first ##, so "Save##1" is as wide as "Save". A wrap
    // width of -1 means no wrapping.
    const bool hide = args.optBool(false);
    const float wrap = args.optNum(-1.0f);
    return pushVector(L, ImGui::CalcTextSize(text, nullptr, hide, wrap));
}

int colorConvert(lua_State* L) {
    Args args(L, Needs::nothing);
    // Alpha sits in the top byte, so the value must be pushed as unsigned: opaque white is
    // 4294967295, not -1.
    return pushUnsigned(L, ImGui::ColorConvertFloat4ToU32(args.colour()));
}

// Keys by code: a code that names no key is never down.
template <bool (*Query)(int)>
int keyQuery(lua_State* L) {
    Args args(L, Needs::context);
    const int index = engine::imgui::keyIndex(args.whole());
    // The index test must stay on the left: a negative index would otherwise reach the library's
    // key lookup.
    return pushBool(L, index >= 0 && Query(index));
}

// A template argument must be a function of the exact type bool(int); these wrappers give one,
// whatever key type or default arguments the library's own declaration has.
bool keyDown(int index) { return ImGui::IsKeyDown(index); }
bool keyReleased(int index) { return ImGui::IsKeyReleased(index); }

int isKeyPressed(lua_State* L) {
    Args args(L, Needs::context);
    const int index = engine::imgui::keyIndex(args.whole());
    // With repeat on, a held key reports again after the IO's KeyRepeatDelay, then at its
    // KeyRepeatRate; pass false to see the first press alone.
    const bool repeat = args.optBool(true);
    return pushBool(L, index >= 0 && ImGui::IsKeyPressed(index, repeat));
}

int getKeyPressedAmount(lua_State* L) {
    Args args(L, Needs::context);
    const int index = engine::imgui::keyIndex(args.whole());
    const float delay = args.num();
    const float rate = args.num();
    // The count can exceed 1 when the rate is shorter than a frame: at a rate of 0.01 and a frame
    // of 0.05 seconds, a key held past the delay counts about 5. An unknown key counts 0.
    return pushNumber(L, index >= 0 ? ImGui::GetKeyPressedAmount(index, delay, rate) : 0);
}

int getKeyName(lua_State* L) {
    Args args(L, Needs::nothing);
    // A null name reaches Lua as nil.
    LuaIntf::pushStringOrNil(L, engine::imgui::keyName(args.whole()));
    return 1;
}

template <bool (*Query)(int)>
int mouseQuery(lua_State* L) {
    Args args(L, Needs::context);
    return pushBool(L, Query(args.button()));
}

bool mouseDown(int button) { return ImGui::IsMouseDown(button); }
bool mouseReleased(int button) { return ImGui::IsMouseReleased(button); }
bool mouseDoubleClicked(int button) { return ImGui::IsMouseDoubleClicked(button); }

int isMouseClicked(lua_State* L) {
    Args args(L, Needs::context);
    const int button = args.button();
    // Repeat is off by default here, unlike in isKeyPressed: a held button reports its click once.
    return pushBool(L, ImGui::IsMouseClicked(button, args.optBool(false)));
}

int getMouseClickedCount(lua_State* L) {
    Args args(L, Needs::context);
    // A double click gives 1 in the frame of its first press, 2 in that of its second, and 0 in
    // frames without a press.
    return pushNumber(L, ImGui::GetMouseClickedCount(args.button()));
}

int isMouseHoveringRect(lua_State* L) {
    Args args(L);
    const ImVec2 low = args.pair();
    const ImVec2 high = args.pair();
    // With clip on, the default, the rectangle is first cut to the current window's clip
    // rectangle, so a part scrolled out of view does not count as hovered.
    return pushBool(L, ImGui::IsMouseHoveringRect(low, high, args.optBool(true)));
}

int isMouseDragging(lua_State* L) {
    Args args(L, Needs::context);
    const int button = args.button();
    // A negative threshold stands for the IO's MouseDragThreshold.
    return pushBool(L, ImGui::IsMouseDragging(button, args.optNum(-1.0f)));
}

int getMouseDragDelta(lua_State* L) {
    Args args(L, Needs::context);
    // The button is the first argument and the threshold the second, so a script that sets a
    // threshold has to name the button too.
    const int button = args.has() ? args.button() : 0;
    return pushVector(L, ImGui::GetMouseDragDelta(button, args.optNum(-1.0f)));
}

int resetMouseDragDelta(lua_State* L) {
    Args args(L, Needs::context);
    // The library moves the stored click position to the mouse, so a script that resets after each
    // read gets the movement since its last reset.
    ImGui::ResetMouseDragDelta(args.has() ? args.button() : 0);
    return 0;
}

int getMousePos(lua_State* L) {
    Args args(L, Needs::context);
    // Both coordinates are -FLT_MAX while the library has no mouse position.
    return pushVector(L, ImGui::GetMousePos());
}

int getClipboardText(lua_State* L) {
    Args args(L, Needs::context);
    // A null from the clipboard handler becomes nil, which a script can tell from an empty text.
    LuaIntf::pushStringOrNil(L, ImGui::GetClipboardText());
    return 1;
}

int loadIniFromMemory(lua_State* L) {
    Args args(L, Needs::context);
    size_t length = 0;
    // Read straight from the stack to get the length, which counts zero bytes inside the string
    // too. This read goes past args, which is therefore moved on to the second argument by hand.
    const char* data = luaL_checklstring(L, 1, &length);
    args.moveTo(2);
    const int size = args.optWhole(0);
    // Never past the end of the string.
    const size_t bytes = size > 0 && size_t(size) < length ? size_t(size) : length;
    ImGui::LoadIniSettingsFromMemory(data, bytes);
    return 0;
}

int debugCheckVersion(lua_State* L) {
    Args args(L, Needs::nothing);
    const char* version = args.str();
    // Filled in the order IO, style, ImVec2, ImVec4, vertex, index; the comparison and the call
    // below both rely on these places.
    int sizes[6];
    for (int& size : sizes)
        size = args.whole();
    // The library stops the process on a mismatch: it is only asked when
    // everything matches.
    const bool match = std::strcmp(version, IMGUI_VERSION) == 0 && sizes[0] == int(sizeof(ImGuiIO)) &&
                       sizes[1] == int(sizeof(ImGuiStyle)) && sizes[2] == int(sizeof(ImVec2)) &&
                       sizes[3] == int(sizeof(ImVec4)) && sizes[4] == int(sizeof(ImDrawVert)) &&
                       sizes[5] == int(sizeof(ImDrawIdx));
    return pushBool(L, match && ImGui::DebugCheckVersionAndDataLayout(version, size_t(sizes[0]), size_t(sizes[1]),
                                                                         size_t(sizes[2]), size_t(sizes[3]),
                                                                         size_t(sizes[4]), size_t(sizes[5])));
}

// The request holds for the next frame only, so a script that wants to keep or give up the input
// has to call again in each frame.
template <void (*Capture)(bool)>
int capture(lua_State* L) {
    Args args(L, Needs::context);
    Capture(args.optBool(true));
    return 0;
}

void captureKeyboard(bool on) { ImGui::CaptureKeyboardFromApp(on); }
void captureMouse(bool on) { ImGui::CaptureMouseFromApp(on); }

template <int (*Query)()>
int contextNumber(lua_State* L) {
    Args args(L, Needs::context);
    return pushNumber(L, Query());
}

int frameCount() { return ImGui::GetFrameCount(); }

// The names scripts call, with their C functions. queryFunctions returns a view of this array and
// no copy, so it has to stay in static storage.
const Function kFunctions[] = {
    {"LogToTTY", &logTo<&logToTty>},
    {"LogToClipboard", &logTo<&logToClipboard>},
    {"LogToFile", &logToFile},
    VEK_IMGUI_VOID(LogFinish),
    VEK_IMGUI_VOID(LogButtons),
    {"LogText", &logText},
    {"BeginDragDropSource", &beginDragDropSource},
    {"EndDragDropSource", &endDragDropSource},
    VEK_IMGUI_BOOL(BeginDragDropTarget),
    {"EndDragDropTarget", &endDragDropTarget},
    {"BeginDisabled", &beginDisabled},
    {"EndDisabled", &endDisabled},
    {"PushClipRect", &pushClipRect},
    {"PopClipRect", &popClipRect},
    VEK_IMGUI_VOID(SetItemDefaultFocus),
    {"SetKeyboardFocusHere", &setKeyboardFocusHere},
    {"IsItemHovered",
     [](lua_State* L) -> int {
         Args args(L);
         // Items and windows accept different hover flags, so the kind of target goes along.
         return pushBool(L, ImGui::IsItemHovered(hoveredFlags(args, HoverTarget::item)));
     }},
    VEK_IMGUI_BOOL(IsItemActive),
    VEK_IMGUI_BOOL(IsItemFocused),
    {"IsItemClicked", &isItemClicked},
    VEK_IMGUI_BOOL(IsItemVisible),
    VEK_IMGUI_BOOL(IsItemEdited),
    VEK_IMGUI_BOOL(IsItemActivated),
    VEK_IMGUI_BOOL(IsItemDeactivated),
    VEK_IMGUI_BOOL(IsItemDeactivatedAfterEdit),
    VEK_IMGUI_BOOL(IsItemToggledOpen),
    VEK_IMGUI_BOOL(IsAnyItemHovered),
    VEK_IMGUI_BOOL(IsAnyItemActive),
    VEK_IMGUI_BOOL(IsAnyItemFocused),
    VEK_IMGUI_VECTOR(GetItemRectMin),
    VEK_IMGUI_VECTOR(GetItemRectMax),
    VEK_IMGUI_VECTOR(GetItemRectSize),
    VEK_IMGUI_VOID(SetItemAllowOverlap),
    {"GetMainViewport",
     [](lua_State* L) -> int {
         Args args(L, Needs::context);
         // The viewport belongs to the context, so it is pushed through the records under that
         // context and not as a bare pointer.
         args.module().records().push(L, &context(), ImGui::GetMainViewport());
         return 1;
     }},
    {"IsRectVisible", &isRectVisible},
    {"GetTime",
     [](lua_State* L) -> int {
         Args args(L, Needs::context);
         return pushNumber(L, ImGui::GetTime());
     }},
    {"GetFrameCount", &contextNumber<&frameCount>},
    {"GetStyleColorName", &getStyleColorName},
    {"BeginChildFrame", &beginChildFrame},
    {"EndChildFrame", &endChildFrame},
    {"CalcTextSize", &calcTextSize},
    {"ColorConvertFloat4ToU32", &colorConvert},
    {"IsKeyDown", &keyQuery<&keyDown>},
    {"IsKeyPressed", &isKeyPressed},
    {"IsKeyReleased", &keyQuery<&keyReleased>},
    {"GetKeyPressedAmount", &getKeyPressedAmount},
    {"GetKeyName", &getKeyName},
    {"CaptureKeyboardFromApp", &capture<&captureKeyboard>},
    {"IsMouseDown", &mouseQuery<&mouseDown>},
    {"IsMouseClicked", &isMouseClicked},
    {"IsMouseReleased", &mouseQuery<&mouseReleased>},
    {"IsMouseDoubleClicked", &mouseQuery<&mouseDoubleClicked>},
    {"GetMouseClickedCount", &getMouseClickedCount},
    {"IsMouseHoveringRect", &isMouseHoveringRect},
    {"IsAnyMouseDown",
     [](lua_State* L) -> int {
         Args args(L, Needs::context);
         return pushBool(L, ImGui::IsAnyMouseDown());
     }},
    {"GetMousePos", &getMousePos},
    {"GetMousePosOnOpeningCurrentPopup",
     [](lua_State* L) -> int {
         Args args(L);
         // The library reads the current popup's record among the open
         // popups, which CloseCurrentPopup took off.
         const ImGuiContext& g = context();
         // The first stack counts the popups being submitted, the second those that are open.
         // Inside one popup 1 <= 1 passes; after CloseCurrentPopup the test is 1 <= 0 and the call
         // is refused.
         require(L, g.BeginPopupStack.Size <= g.OpenPopupStack.Size,
                 "GetMousePosOnOpeningCurrentPopup: the current popup was closed (CloseCurrentPopup): "
                 "ask before closing it");
         return pushVector(L, ImGui::GetMousePosOnOpeningCurrentPopup());
     }},
    {"IsMouseDragging", &isMouseDragging},
    {"GetMouseDragDelta", &getMouseDragDelta},
    {"ResetMouseDragDelta", &resetMouseDragDelta},
    {"SetMouseCursor",
     [](lua_State* L) -> int {
         Args args(L, Needs::context);
         // The library goes back to the arrow at each new frame, so a script has to ask again for
         // as long as it wants another cursor.
         ImGui::SetMouseCursor(args.whole());
         return 0;
     }},
    {"CaptureMouseFromApp", &capture<&captureMouse>},
    {"GetClipboardText", &getClipboardText},
    {"SetClipboardText",
     [](lua_State* L) -> int {
         Args args(L, Needs::context);
         ImGui::SetClipboardText(args.str());
         return 0;
     }},
    {"LoadIniSettingsFromDisk",
     [](lua_State* L) -> int {
         Args args(L, Needs::context);
         // Goes through the engine's settings-file code and not through the library's own
         // LoadIniSettingsFromDisk; saving below does the same.
         engine::imgui::loadSettingsFile(args.str());
         return 0;
     }},
    {"LoadIniSettingsFromMemory", &loadIniFromMemory},
    {"SaveIniSettingsToDisk",
     [](lua_State* L) -> int {
         Args args(L, Needs::context);
         engine::imgui::saveSettingsFile(args.str());
         return 0;
     }},
    {"DebugCheckVersionAndDataLayout", &debugCheckVersion},
};

}  // namespace

std::span<const Function> queryFunctions() { return kFunctions; }

}  // namespace lua::imgui
