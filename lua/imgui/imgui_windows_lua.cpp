// The first functions of ImGui: context and frame, demo and tool windows,
// styles, windows, scrolling, parameter stacks, layout and cursor, and the
// ID stack.
#include <cmath>
#include <string>

#include "lua/imgui/imgui_argument_checks.h"
#include "lua/imgui/imgui_function_macros.h"
#include "lua/imgui/imgui_guards.h"
#include "lua/imgui/imgui_limits.h"
#include "lua/imgui/imgui_module.h"
#include "lua/imgui/imgui_scopes.h"
#include "engine/imgui/imgui_frame_start.h"
#include "engine/imgui/imgui_prim_room.h"
#include "engine/imgui/imgui_stack_check.h"
#include "engine/imgui/imgui_table_end.h"
#include "lua/kit/lua_kit.h"

namespace lua::imgui {
namespace {

// Whether a style variable holds two floats (the others hold one).
bool styleVarIsVector(int index) {
    // ImGui asserts when a variable is pushed with the wrong number of floats, so this list must
    // match the library's: a new variable that holds two floats needs a case here.
    switch (index) {
        case ImGuiStyleVar_WindowPadding:
        case ImGuiStyleVar_WindowMinSize:
        case ImGuiStyleVar_WindowTitleAlign:
        case ImGuiStyleVar_FramePadding:
        case ImGuiStyleVar_ItemSpacing:
        case ImGuiStyleVar_ItemInnerSpacing:
        case ImGuiStyleVar_CellPadding:
        case ImGuiStyleVar_ButtonTextAlign:
        case ImGuiStyleVar_SelectableTextAlign:
            return true;
        // Indices out of range land here too, which is why pushStyleVar checks the range before it
        // asks.
        default:
            return false;
    }
}

// A tool window: with a flag (present, not nil) ImGui gets its pointer and
// the final flag is returned.
template <void (*Show)(bool*)>
int showTool(lua_State* L) {
    Args args(L);
    // A missing flag and nil are treated alike: ImGui gets no pointer, the window has no close
    // button, and nothing is returned.
    if (args.count() >= 1 && !lua_isnil(L, 1)) {
        bool open = args.boolean();
        // ImGui sets open to false when the close button is clicked, so the returned flag is what
        // the script should pass next frame.
        Show(&open);
        return pushBool(L, open);
    }
    Show(nullptr);
    return 0;
}

// The style a style function was given, returned (nothing without one).
int pushStyle(lua_State* L, Args& args, ImGuiStyle* style) {
    // Null means the script named no style and ImGui worked on the current one.
    if (!style)
        return 0;
    // The holder is looked up from the style itself and not taken from the current context, since
    // the style may belong to another context.
    args.module().records().push(L, args.module().records().holderOf(style), style);
    return 1;
}

// A style function: with a style object ImGui gets it and it is returned.
template <void (*Apply)(ImGuiStyle*)>
int styleFunction(lua_State* L) {
    // Only a context is needed, no running frame, so colours can be set before the first NewFrame.
    Args args(L, Needs::context);
    ImGuiStyle* style = contextObject<ImGuiStyle>(args, "the style was released with its context");
    // With a null style ImGui colours the style of the current context.
    Apply(style);
    return pushStyle(L, args, style);
}

// The context argument at 1; refused when destroyed.
ImGuiContext* contextArgument(Args& args) {
    ImGuiContext* context = contextObject<ImGuiContext>(args, "the context was destroyed");
    // nil raises the kit's error: a context is needed
    return context ? context : LuaIntf::CppObject::fetch<ImGuiContext>(args.state(), 1);
}

int createContext(lua_State* L) {
    // Needs::nothing, because this call is how a script gets its first context.
    Args args(L, Needs::nothing);
    // Without an atlas argument this is null, and ImGui gives the new context a font atlas of its
    // own.
    ImFontAtlas* atlas = contextObject<ImFontAtlas>(args, "the font atlas was released with its context");
    // Kept so that creating a second context leaves the first one current. With none before, the
    // new one stays current.
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGuiContext* made = ImGui::CreateContext(atlas);
    // The library makes a new context current only when there is none.
    if (previous)
        ImGui::SetCurrentContext(previous);
    // The context is recorded before it is pushed, as the push names it as its own holder.
    args.module().records().made(made);
    args.module().records().push(L, made, made);
    return 1;
}

int destroyContext(lua_State* L) {
    Args args(L, Needs::nothing);
    // No argument or nil means the current context, and with none current the call does nothing.
    ImGuiContext* target = args.count() >= 1 && !lua_isnil(L, 1) ? contextArgument(args) : ImGui::GetCurrentContext();
    if (!target)
        return 0;
    // The target's own frame counts, whether or not the target is current: windows begun in that
    // frame would still refer to it.
    if (target->WithinFrameScope)
        refuse(L, "a context cannot be destroyed during its frame");
    // Contexts can share a font atlas, so another context in the middle of its frame may still be
    // drawing with the target's fonts.
    if (args.module().records().atlasInUseElsewhere(target))
        refuseArgument(args, "its font atlas is in use by another context during its frame");
    // Seen now, so that what the world holds of it is released with it.
    args.module().records().watch(target);
    // Destroying the current context leaves none current; destroying another one leaves the
    // current context as it was.
    ImGui::DestroyContext(target);
    return 0;
}

int setCurrentContext(lua_State* L) {
    Args args(L, Needs::nothing);
    ImGuiContext* target = contextArgument(args);
    ImGuiContext* current = ImGui::GetCurrentContext();
    // Setting the context that is already current is allowed even during a frame, since nothing
    // changes. Switching to another would leave the open frame behind, and later calls would act
    // on the wrong context.
    if (current && current != target && current->WithinFrameScope)
        refuse(L, "the context cannot change during a frame");
    ImGui::SetCurrentContext(target);
    return 0;
}

int newFrame(lua_State* L) {
    Args args(L, Needs::context);
    // Every NewFrame must be matched by EndFrame or Render before the next one.
    require(L, !context().WithinFrameScope, "NewFrame during a frame");
    // Must come before ImGui::NewFrame, as it prepares the context for that call.
    engine::imgui::prepareNewFrame();
    ImGui::NewFrame();
    return 0;
}

int endFrame(lua_State* L) {
    Args args(L, Needs::context);
    // Ending a frame that is not running is no error, so a script may call EndFrame after Render
    // has already ended the frame.
    if (!context().WithinFrameScope)
        return 0;
    // ImGui opens a default window of its own in NewFrame, so a size of 1 means the script has
    // closed all of its windows. With one Begin left open the size is 2 and the call is refused.
    require(L, context().CurrentWindowStack.Size == 1, "EndFrame with windows open: End them first");
    // EndFrame also ends that default window, so it has to pass the same kind of check as a window
    // the script ends.
    requireWindowMayEnd(L);
    ImGui::EndFrame();
    return 0;
}

int render(lua_State* L) {
    Args args(L, Needs::context);
    // ImGui::Render ends a frame that is still running, so the checks of endFrame are repeated
    // here. After an explicit EndFrame they are skipped.
    if (context().WithinFrameScope) {
        require(L, context().CurrentWindowStack.Size == 1, "Render with windows open: End them first");
        requireWindowMayEnd(L);
    }
    // Windows the library ended itself (a table's own child window) are not
    // checked at their end: what room they left draws nothing.
    engine::imgui::closeOpenRooms();
    // Builds the draw data that GetDrawData returns, which stays valid until the next NewFrame.
    ImGui::Render();
    return 0;
}

int begin(lua_State* L) {
    Args args(L);
    const char* name = args.str();
    // ImGui derives the window's ID from its name and asserts on an empty one.
    require(L, name[0] != '\0', "a window needs a name");
    // All checks stand before ImGui::Begin, so an error cannot leave a window open that the script
    // does not know about.
    requireWindowRoom(args, name);
    requireNewWindowBesideModal(L, name);
    requireWindowKind(L, name, false);
    // Decided before the flag is read: only a flag that is present and not nil gives the window a
    // close button and the call a second result.
    const bool pointerForm = args.count() >= 2 && !lua_isnil(L, 2);
    // Read in both forms so that args moves past position 2: in Begin("A", nil, 2) the flags are
    // still found at position 3.
    bool open = args.boolean();
    const int flags = args.optWhole(0);
    requireWindowFlags(args, flags, WindowKind::top);
    const bool visible = ImGui::Begin(name, pointerForm ? &open : nullptr, flags);
    // False means the window is collapsed or fully clipped. End must be called all the same.
    pushBool(L, visible);
    if (!pointerForm)
        return 1;
    return 1 + pushBool(L, open);
}

int beginChild(lua_State* L) {
    Args args(L);
    const char* id = itemLabel(args);
    // A size of 0 on an axis takes the space that remains in the parent window.
    const ImVec2 size = args.optPair(ImVec2(0, 0));
    const bool border = args.optBool(false);
    const int flags = args.optWhole(0);
    requireWindowFlags(args, flags, WindowKind::child);
    requireWindowRoom(args);
    // As with Begin, EndChild is due whatever this returns.
    return pushBool(L, ImGui::BeginChild(id, size, border, flags));
}

int beginChildById(lua_State* L) {
    Args args(L);
    // Takes an ID as a number, such as one that GetID returned, where beginChild takes a string.
    const ImGuiID id = args.uinteger();
    const ImVec2 size = args.optPair(ImVec2(0, 0));
    const bool border = args.optBool(false);
    const int flags = args.optWhole(0);
    requireChildId(args, id);
    requireWindowFlags(args, flags, WindowKind::child);
    requireWindowRoom(args);
    // Called only after every check has passed, directly before BeginChild, so a refused call does
    // not get this far.
    useParentWindow();
    return pushBool(L, ImGui::BeginChild(id, size, border, flags));
}

int setNextWindowPos(lua_State* L) {
    Args args(L);
    const ImVec2 pos = args.pair();
    // The condition sits between position and pivot in the argument list, so each is read into its
    // own variable in that order. A pivot of (0.5, 0.5) centres the window on pos.
    const int cond = args.cond();
    const ImVec2 pivot = args.optPair(ImVec2(0, 0));
    ImGui::SetNextWindowPos(pos, cond, pivot);
    return 0;
}

int setNextWindowSize(lua_State* L) {
    Args args(L);
    // Read before the call that takes the condition: inside one call C++ could read the condition
    // first and so take the wrong arguments. The setters below follow the same pattern.
    const ImVec2 size = args.pair();
    ImGui::SetNextWindowSize(size, args.cond());
    return 0;
}

int setNextWindowCollapsed(lua_State* L) {
    Args args(L);
    const bool collapsed = args.boolean();
    ImGui::SetNextWindowCollapsed(collapsed, args.cond());
    return 0;
}

int setWindowPos(lua_State* L) {
    Args args(L);
    // Without a name this acts on the window now being filled, so it belongs between Begin and
    // End.
    const ImVec2 pos = args.pair();
    ImGui::SetWindowPos(pos, args.cond());
    return 0;
}

int setWindowSize(lua_State* L) {
    Args args(L);
    const ImVec2 size = args.pair();
    ImGui::SetWindowSize(size, args.cond());
    return 0;
}

int setWindowCollapsed(lua_State* L) {
    Args args(L);
    const bool collapsed = args.boolean();
    ImGui::SetWindowCollapsed(collapsed, args.cond());
    return 0;
}

int setNamedWindowPos(lua_State* L) {
    Args args(L);
    const char* name = args.str();
    // The forms with a name may be called outside that window. ImGui ignores a name for which no
    // window exists yet.
    const ImVec2 pos = args.pair();
    ImGui::SetWindowPos(name, pos, args.cond());
    return 0;
}

int setNamedWindowSize(lua_State* L) {
    Args args(L);
    const char* name = args.str();
    const ImVec2 size = args.pair();
    ImGui::SetWindowSize(name, size, args.cond());
    return 0;
}

int setNamedWindowCollapsed(lua_State* L) {
    Args args(L);
    const char* name = args.str();
    const bool collapsed = args.boolean();
    ImGui::SetWindowCollapsed(name, collapsed, args.cond());
    return 0;
}

int setWindowFocus(lua_State* L) {
    Args args(L);
    // A number is accepted as a name because Lua converts it to a string in place. The pointer
    // stays valid while the argument is on the stack. Any other type, or no argument, focuses the
    // current window.
    const char* name = args.count() >= 1 && (lua_type(L, 1) == LUA_TSTRING || lua_type(L, 1) == LUA_TNUMBER)
                           ? lua_tostring(L, 1)
                           : nullptr;
    if (name)
        ImGui::SetWindowFocus(name);
    else
        ImGui::SetWindowFocus();
    return 0;
}

template <void (*Scroll)(float)>
int scrollHere(lua_State* L) {
    Args args(L);
    // The ratio places the current cursor position in the view: 0 at the top or left, 0.5 in the
    // centre, 1 at the bottom or right. ImGui asserts outside that range, hence the check.
    const float ratio = args.optNum(0.5f);
    requireScrollRatio(args, ratio);
    Scroll(ratio);
    return 0;
}

template <void (*Scroll)(float, float)>
int scrollFromPos(lua_State* L) {
    Args args(L);
    // A position relative to the window, unlike scrollHere, which uses the cursor.
    const float at = args.num();
    const float ratio = args.optNum(0.5f);
    requireScrollRatio(args, ratio);
    Scroll(at, ratio);
    return 0;
}

int popFont(lua_State* L) {
    Args args(L);
    // The stack is empty until the script pushes a font, and popping an empty one would read
    // before its start.
    require(L, context().FontStack.Size > 0, "PopFont without PushFont");
    ImGui::PopFont();
    return 0;
}

int pushStyleColorPacked(lua_State* L) {
    Args args(L);
    const int index = args.whole();
    // The colour as one 32 bit number; pushStyleColor takes it as an ImVec4 instead. ImGui keeps
    // both on the same stack, so popStyleColor serves either.
    const ImU32 colour = args.packed();
    // The index addresses the style's colour array, so it must be in range before ImGui saves the
    // old colour and writes the new one.
    requireColourIndex(L, index);
    ImGui::PushStyleColor(index, colour);
    return 0;
}

int pushStyleColor(lua_State* L) {
    Args args(L);
    const int index = args.whole();
    const ImVec4 colour = args.colour();
    requireColourIndex(L, index);
    ImGui::PushStyleColor(index, colour);
    return 0;
}

int popStyleColor(lua_State* L) {
    Args args(L);
    const int count = args.optWhole(1);
    // With two colours pushed, a count of 3 is refused as a whole and pops none. A count of 0 or
    // less passes and pops nothing.
    require(L, count <= context().ColorStack.Size, "PopStyleColor more often than PushStyleColor");
    ImGui::PopStyleColor(count);
    return 0;
}

int pushStyleVar(lua_State* L) {
    Args args(L);
    const int index = args.whole();
    const float x = args.num();
    // A third argument that is a number selects the form with two floats. The type is tested
    // exactly, so a numeric string does not count.
    const bool vector = lua_type(L, 3) == LUA_TNUMBER;
    const float y = vector ? float(lua_tonumber(L, 3)) : 0.0f;
    // Comes before styleVarIsVector, whose default would treat an unknown index as a variable with
    // one float.
    if (index < 0 || index >= ImGuiStyleVar_COUNT)
        luaL_error(L, "ImGui: style variable %d out of range 0 to %d", index, ImGuiStyleVar_COUNT - 1);
    // PushStyleVar(ImGuiStyleVar_WindowPadding, 8) has vector false but a variable of two floats,
    // so it is refused with the message that it holds two numbers.
    if (vector != styleVarIsVector(index))
        refuse(L, vector ? "PushStyleVar: this style variable holds one number" : "PushStyleVar: this style variable holds two numbers");
    // In the form with one number y is 0 and passes this check and the next.
    if (!std::isfinite(x) || !std::isfinite(y))
        refuseArgument(args, "a style variable is a finite number");
    // A rounding made of a larger one reaches the table of circle segments
    // past the int range.
    if (!engine::imgui::usableStyleNumber(x) || !engine::imgui::usableStyleNumber(y))
        refuseArgument(args, "a style variable is a number from -1000000 to 1000000");
    if (vector)
        ImGui::PushStyleVar(index, ImVec2(x, y));
    else
        ImGui::PushStyleVar(index, x);
    return 0;
}

int popStyleVar(lua_State* L) {
    Args args(L);
    const int count = args.optWhole(1);
    // ImGui restores each saved value from this stack, so it must hold at least as many entries as
    // are popped.
    require(L, count <= context().StyleVarStack.Size, "PopStyleVar more often than PushStyleVar");
    ImGui::PopStyleVar(count);
    return 0;
}

template <void (*Push)(bool)>
int pushItemFlag(lua_State* L) {
    Args args(L);
    Push(args.boolean());
    // Recorded after the push, so the record never counts a flag that ImGui does not have.
    opened(Scope::itemFlag);
    return 0;
}

template <void (*Pop)()>
int popItemFlag(lua_State* L) {
    Args args(L);
    // ImGui keeps a base entry at the bottom of this stack, so 1 already means nothing is pushed.
    // Keyboard focus and button repeat share the stack.
    require(L, context().ItemFlagsStack.Size > 1, "Pop of an item flag without its Push");
    // The scope record is updated before the pop, the reverse of the order in pushItemFlag.
    closing(L, Scope::itemFlag);
    Pop();
    return 0;
}

int popItemWidth(lua_State* L) {
    Args args(L);
    // The stack belongs to the current window, so a width pushed in another window does not count.
    // Widths that a table put there are not the script's to pop.
    require(L, window().DC.ItemWidthStack.Size > 0 && !engine::imgui::atTableItemWidths(),
            "PopItemWidth without PushItemWidth");
    closing(L, Scope::itemWidth);
    ImGui::PopItemWidth();
    return 0;
}

int pushTextWrapPos(lua_State* L) {
    Args args(L);
    // 0 wraps at the right edge of the window's content, a positive value at that x position
    // within the window, and a negative one turns wrapping off.
    ImGui::PushTextWrapPos(args.optFinite(0.0f));
    return 0;
}

int popTextWrapPos(lua_State* L) {
    Args args(L);
    require(L, window().DC.TextWrapPosStack.Size > 0, "PopTextWrapPos without PushTextWrapPos");
    ImGui::PopTextWrapPos();
    return 0;
}

int getColorU32(lua_State* L) {
    Args args(L);
    const int index = args.whole();
    // A factor on the colour's alpha, applied together with the style's own alpha; 1 leaves only
    // the latter.
    const float alpha = args.optNum(1.0f);
    requireColourIndex(L, index);
    return pushUnsigned(L, ImGui::GetColorU32(index, alpha));
}

int getColorU32OfColour(lua_State* L) {
    Args args(L);
    return pushUnsigned(L, ImGui::GetColorU32(args.colour()));
}

int getColorU32OfPacked(lua_State* L) {
    Args args(L);
    // The packed colour does not come back unchanged in every case: ImGui scales its alpha by the
    // style's alpha when that is below 1.
    return pushUnsigned(L, ImGui::GetColorU32(args.packed()));
}

int sameLine(lua_State* L) {
    Args args(L);
    // Offset 0 continues right after the previous item, and the default spacing of -1 then means
    // the style's item spacing.
    const float offset = args.optFinite(0.0f);
    ImGui::SameLine(offset, args.optFinite(-1.0f));
    return 0;
}

template <void (*Move)(float)>
int indent(lua_State* L) {
    Args args(L);
    // A width of 0 stands for the style's indent spacing, so Indent() and Unindent() without
    // arguments cancel out.
    Move(args.optFinite(0.0f));
    return 0;
}

int endGroup(lua_State* L) {
    Args args(L);
    // Checked before closing, so an EndGroup too many does not touch the scope record.
    require(L, context().GroupStack.Size > 0, "EndGroup without BeginGroup");
    closing(L, Scope::group);
    ImGui::EndGroup();
    return 0;
}

int pushId(lua_State* L) {
    Args args(L);
    ImGui::PushID(args.str());
    return 0;
}

int pushIdNumber(lua_State* L) {
    Args args(L);
    // ImGui hashes the number's bytes, so PushID(7) and PushID("7") give different IDs.
    ImGui::PushID(args.whole());
    return 0;
}

// Two strings name one identifier: their concatenation.
std::string joined(Args& args) {
    // Two statements fix the order of the reads. Only the joined text counts: "ab" with "c" names
    // the same ID as "a" with "bc".
    std::string id = args.str();
    id += args.str();
    return id;
}

int pushIdPair(lua_State* L) {
    Args args(L);
    const std::string id = joined(args);
    // ImGui hashes the text during the call, so the local string may go out of scope afterwards.
    ImGui::PushID(id.data(), id.data() + id.size());
    return 0;
}

int popId(lua_State* L) {
    Args args(L);
    // The bottom entry is the window's own ID and must stay, so at least two are needed: after one
    // PushID the size is 2 and one pop is allowed. An ID that a table pushed is refused as well.
    require(L, window().IDStack.Size > 1 && !engine::imgui::atTableId(), "PopID without PushID");
    requireIdNotScoped(L);
    ImGui::PopID();
    return 0;
}

int getId(lua_State* L) {
    Args args(L);
    // The result depends on the IDs pushed at this moment, so the same string gives another number
    // under another PushID.
    return pushUnsigned(L, ImGui::GetID(args.str()));
}

int getIdPair(lua_State* L) {
    Args args(L);
    // Joined as in pushIdPair, so both calls derive the same ID from the same two strings.
    const std::string id = joined(args);
    return pushUnsigned(L, ImGui::GetID(id.data(), id.data() + id.size()));
}

// Plain functions whose signatures match the parameters of the templates above, which take them as
// template arguments in the table below.
void showDemo(bool* open) { ImGui::ShowDemoWindow(open); }
void showMetrics(bool* open) { ImGui::ShowMetricsWindow(open); }
void showStackTool(bool* open) { ImGui::ShowStackToolWindow(open); }
void showAbout(bool* open) { ImGui::ShowAboutWindow(open); }
void styleDark(ImGuiStyle* style) { ImGui::StyleColorsDark(style); }
void styleLight(ImGuiStyle* style) { ImGui::StyleColorsLight(style); }
void styleClassic(ImGuiStyle* style) { ImGui::StyleColorsClassic(style); }
void scrollHereX(float ratio) { ImGui::SetScrollHereX(ratio); }
void scrollHereY(float ratio) { ImGui::SetScrollHereY(ratio); }
void scrollFromX(float x, float ratio) { ImGui::SetScrollFromPosX(x, ratio); }
void scrollFromY(float y, float ratio) { ImGui::SetScrollFromPosY(y, ratio); }
void pushKeyboardFocus(bool allow) { ImGui::PushAllowKeyboardFocus(allow); }
void popKeyboardFocus() { ImGui::PopAllowKeyboardFocus(); }
void pushButtonRepeat(bool repeat) { ImGui::PushButtonRepeat(repeat); }
void popButtonRepeat() { ImGui::PopButtonRepeat(); }
void indentBy(float width) { ImGui::Indent(width); }
void unindentBy(float width) { ImGui::Unindent(width); }

int styleEditor(lua_State* L) {
    Args args(L);
    ImGuiStyle* style = contextObject<ImGuiStyle>(args, "the style was released with its context");
    // The current context's style is the one edited. A style passed in is the reference that ImGui
    // compares with, reverts to and saves to.
    ImGui::ShowStyleEditor(style);
    return pushStyle(L, args, style);
}

const Function kFunctions[] = {
    {"CreateContext", &createContext},
    {"DestroyContext", &destroyContext},
    {"GetCurrentContext",
     [](lua_State* L) -> int {
         // May be asked before any context exists, so none is required here.
         Args args(L, Needs::nothing);
         args.module().records().push(L, ImGui::GetCurrentContext(), ImGui::GetCurrentContext());
         return 1;
     }},
    {"SetCurrentContext", &setCurrentContext},
    {"GetIO",
     [](lua_State* L) -> int {
         Args args(L, Needs::context);
         // The IO object lives inside the context, so the context is named as its holder.
         args.module().records().push(L, &context(), &ImGui::GetIO());
         return 1;
     }},
    {"GetStyle",
     [](lua_State* L) -> int {
         Args args(L, Needs::context);
         args.module().records().push(L, &context(), &ImGui::GetStyle());
         return 1;
     }},
    {"NewFrame", &newFrame},
    {"EndFrame", &endFrame},
    {"Render", &render},
    {"GetDrawData",
     [](lua_State* L) -> int {
         Args args(L, Needs::context);
         args.module().records().push(L, &context(), ImGui::GetDrawData());
         return 1;
     }},
    {"ShowDemoWindow", &showTool<&showDemo>},
    {"ShowMetricsWindow", &showTool<&showMetrics>},
    {"ShowStackToolWindow", &showTool<&showStackTool>},
    {"ShowAboutWindow", &showTool<&showAbout>},
    {"ShowStyleEditor", &styleEditor},
    {"ShowStyleSelector",
     [](lua_State* L) -> int {
         Args args(L);
         return pushBool(L, ImGui::ShowStyleSelector(itemLabel(args)));
     }},
    {"ShowFontSelector",
     [](lua_State* L) -> int {
         Args args(L);
         ImGui::ShowFontSelector(itemLabel(args));
         return 0;
     }},
    VEK_IMGUI_VOID(ShowUserGuide),
    {"GetVersion",
     [](lua_State* L) -> int {
         // A constant of the library, so neither a context nor Args is needed.
         lua_pushstring(L, ImGui::GetVersion());
         return 1;
     }},
    {"StyleColorsDark", &styleFunction<&styleDark>},
    {"StyleColorsLight", &styleFunction<&styleLight>},
    {"StyleColorsClassic", &styleFunction<&styleClassic>},
    {"Begin", &begin},
    {"End",
     [](lua_State* L) -> int {
         Args args(L);
         // False here and true in EndChild, so that each call can be checked against the kind of
         // window it is meant to end.
         requireWindowEnd(L, false);
         ImGui::End();
         return 0;
     }},
    {"BeginChild", &beginChild},
    {"BeginChild_4", &beginChildById},
    {"EndChild",
     [](lua_State* L) -> int {
         Args args(L);
         requireWindowEnd(L, true);
         ImGui::EndChild();
         return 0;
     }},
    VEK_IMGUI_BOOL(IsWindowAppearing),
    VEK_IMGUI_BOOL(IsWindowCollapsed),
    {"IsWindowFocused",
     [](lua_State* L) -> int {
         Args args(L);
         return pushBool(L, ImGui::IsWindowFocused(args.optWhole(0)));
     }},
    {"IsWindowHovered",
     [](lua_State* L) -> int {
         Args args(L);
         return pushBool(L, ImGui::IsWindowHovered(hoveredFlags(args, HoverTarget::window)));
     }},
    {"GetWindowDrawList",
     [](lua_State* L) -> int {
         Args args(L);
         // The draw list belongs to the current window, and the context is recorded as its holder.
         args.module().records().push(L, &context(), ImGui::GetWindowDrawList());
         return 1;
     }},
    VEK_IMGUI_VECTOR(GetWindowPos),
    VEK_IMGUI_VECTOR(GetWindowSize),
    VEK_IMGUI_NUMBER(GetWindowWidth),
    VEK_IMGUI_NUMBER(GetWindowHeight),
    {"SetNextWindowPos", &setNextWindowPos},
    {"SetNextWindowSize", &setNextWindowSize},
    VEK_IMGUI_TAKES_PAIR(SetNextWindowContentSize),
    {"SetNextWindowCollapsed", &setNextWindowCollapsed},
    VEK_IMGUI_VOID(SetNextWindowFocus),
    VEK_IMGUI_TAKES_NUMBER(SetNextWindowBgAlpha),
    {"SetWindowPos", &setWindowPos},
    {"SetWindowSize", &setWindowSize},
    {"SetWindowCollapsed", &setWindowCollapsed},
    {"SetWindowFontScale",
     [](lua_State* L) -> int {
         Args args(L);
         const float scale = args.num();
         requireFontScale(args, scale);
    // Written as a negated comparison so that NaN, for which every comparison is false, is refused
    // too.
    if (!(scale <= kMaxFontScale))
        refuseArgument(args, "the scale is at most 100");
         ImGui::SetWindowFontScale(scale);
         return 0;
     }},
    {"SetWindowPos_3", &setNamedWindowPos},
    {"SetWindowSize_3", &setNamedWindowSize},
    {"SetWindowCollapsed_3", &setNamedWindowCollapsed},
    {"SetWindowFocus", &setWindowFocus},
    VEK_IMGUI_VECTOR(GetContentRegionAvail),
    VEK_IMGUI_VECTOR(GetContentRegionMax),
    VEK_IMGUI_VECTOR(GetWindowContentRegionMin),
    VEK_IMGUI_VECTOR(GetWindowContentRegionMax),
    VEK_IMGUI_NUMBER(GetScrollX),
    VEK_IMGUI_NUMBER(GetScrollY),
    VEK_IMGUI_TAKES_NUMBER(SetScrollX),
    VEK_IMGUI_TAKES_NUMBER(SetScrollY),
    VEK_IMGUI_NUMBER(GetScrollMaxX),
    VEK_IMGUI_NUMBER(GetScrollMaxY),
    {"SetScrollHereX", &scrollHere<&scrollHereX>},
    {"SetScrollHereY", &scrollHere<&scrollHereY>},
    {"SetScrollFromPosX", &scrollFromPos<&scrollFromX>},
    {"SetScrollFromPosY", &scrollFromPos<&scrollFromY>},
    {"PopFont", &popFont},
    {"PushStyleColor", &pushStyleColorPacked},
    {"PushStyleColor_2", &pushStyleColor},
    {"PopStyleColor", &popStyleColor},
    {"PushStyleVar", &pushStyleVar},
    {"PopStyleVar", &popStyleVar},
    {"PushAllowKeyboardFocus", &pushItemFlag<&pushKeyboardFocus>},
    {"PopAllowKeyboardFocus", &popItemFlag<&popKeyboardFocus>},
    {"PushButtonRepeat", &pushItemFlag<&pushButtonRepeat>},
    {"PopButtonRepeat", &popItemFlag<&popButtonRepeat>},
    {"PushItemWidth",
     [](lua_State* L) -> int {
         Args args(L);
         ImGui::PushItemWidth(args.finite());
         // Matched by the closing call in popItemWidth.
         opened(Scope::itemWidth);
         return 0;
     }},
    {"PopItemWidth", &popItemWidth},
    VEK_IMGUI_TAKES_NUMBER(SetNextItemWidth),
    VEK_IMGUI_NUMBER(CalcItemWidth),
    {"PushTextWrapPos", &pushTextWrapPos},
    {"PopTextWrapPos", &popTextWrapPos},
    VEK_IMGUI_NUMBER(GetFontSize),
    VEK_IMGUI_VECTOR(GetFontTexUvWhitePixel),
    {"GetColorU32", &getColorU32},
    {"GetColorU32_1", &getColorU32OfColour},
    {"GetColorU32_1_1", &getColorU32OfPacked},
    VEK_IMGUI_VOID(Separator),
    {"SameLine", &sameLine},
    VEK_IMGUI_VOID(NewLine),
    VEK_IMGUI_VOID(Spacing),
    VEK_IMGUI_TAKES_PAIR(Dummy),
    {"Indent", &indent<&indentBy>},
    {"Unindent", &indent<&unindentBy>},
    {"BeginGroup",
     [](lua_State* L) -> int {
         Args args(L);
         ImGui::BeginGroup();
         // Recorded once the group exists; endGroup takes the record back before it ends the
         // group.
         opened(Scope::group);
         return 0;
     }},
    {"EndGroup", &endGroup},
    VEK_IMGUI_VECTOR(GetCursorPos),
    VEK_IMGUI_NUMBER(GetCursorPosX),
    VEK_IMGUI_NUMBER(GetCursorPosY),
    VEK_IMGUI_TAKES_PAIR(SetCursorPos),
    VEK_IMGUI_TAKES_NUMBER(SetCursorPosX),
    VEK_IMGUI_TAKES_NUMBER(SetCursorPosY),
    VEK_IMGUI_VECTOR(GetCursorStartPos),
    VEK_IMGUI_VECTOR(GetCursorScreenPos),
    VEK_IMGUI_TAKES_PAIR(SetCursorScreenPos),
    VEK_IMGUI_VOID(AlignTextToFramePadding),
    VEK_IMGUI_NUMBER(GetTextLineHeight),
    VEK_IMGUI_NUMBER(GetTextLineHeightWithSpacing),
    VEK_IMGUI_NUMBER(GetFrameHeight),
    VEK_IMGUI_NUMBER(GetFrameHeightWithSpacing),
    {"PushID", &pushId},
    {"PushID_2", &pushIdPair},
    {"PushID_1", &pushIdNumber},
    {"PopID", &popId},
    {"GetID", &getId},
    {"GetID_2", &getIdPair},
};

}  // namespace

// The table is private to this namespace, and this span over the static array is how it is
// reached.
std::span<const Function> windowFunctions() { return kFunctions; }

}  // namespace lua::imgui
