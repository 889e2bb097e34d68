// Display and choice widgets: text, buttons and images, checkboxes and
// radio buttons, the progress bar, combo boxes, then trees, collapsing
// headers, selectables, list boxes and Value.
#include <cfloat>
#include <string>
#include <vector>

#include "engine/core/clamped_int.h"
#include "lua/imgui/imgui_argument_checks.h"
#include "lua/imgui/imgui_function_macros.h"
#include "engine/imgui/imgui_table_end.h"
#include "lua/imgui/imgui_guards.h"
#include "lua/imgui/imgui_limits.h"
#include "lua/imgui/imgui_scopes.h"

namespace lua::imgui {
namespace {

// The integer goes through uint32_t before it widens to pointer size, so a negative one is not
// sign extended: -1 becomes 0xFFFFFFFF, also where a pointer has 64 bits.
ImTextureID textureArgument(Args& args) {
    return reinterpret_cast<ImTextureID>(uintptr_t(uint32_t(args.integer())));
}

// The text of a text function that wraps under PushTextWrapPos (and
// always when `wraps`).
const char* shownText(Args& args, bool wraps = false) {
    // The text is read once, and the same pointer is both checked and returned for drawing.
    const char* shown = textArgument(args);
    requireWrappedTextDrawable(args, shown, wraps);
    return shown;
}

int text(lua_State* L) {
    Args args(L);
    ImGui::TextUnformatted(shownText(args));
    return 0;
}

// Show is a printf-style function, so the script's text is passed as the argument of "%s" and
// never as the format: "50%d" is drawn as written. Wraps is set for TextWrapped, which wraps even
// when no wrap position is pushed.
template <void (*Show)(const char*, ...), bool Wraps = false>
int formattedText(lua_State* L) {
    Args args(L);
    Show("%s", shownText(args, Wraps));
    return 0;
}

int textColored(lua_State* L) {
    Args args(L);
    // Reading an argument moves args on, so the colour must be read before the text that follows
    // it.
    const ImVec4 colour = args.colour();
    ImGui::TextColored(colour, "%s", shownText(args));
    return 0;
}

int labelText(lua_State* L) {
    Args args(L);
    // The label needs a statement of its own: C++ leaves the order in which call arguments are
    // evaluated open, and both reads advance the same args.
    const char* label = args.str();
    ImGui::LabelText(label, "%s", textArgument(args));
    return 0;
}

int button(lua_State* L) {
    Args args(L);
    const char* label = itemLabel(args);
    // A size of 0 on an axis lets ImGui fit the button to its label.
    return pushBool(L, ImGui::Button(label, args.optPair(ImVec2(0, 0))));
}

int invisibleButton(lua_State* L) {
    Args args(L);
    const char* id = itemLabel(args);
    const ImVec2 size = args.pair();
    // ImGui asserts on a zero size. Only 0 is refused here: a negative size such as (-1, 20)
    // passes, and ImGui measures it from the right or bottom edge.
    require(L, size.x != 0.0f && size.y != 0.0f, "InvisibleButton needs a size that is not 0");
    const int flags = args.optWhole(0);
    // The other bits are the library's own button behaviours, some of which
    // leave the active item without a mouse button.
    if (flags & ~ImGuiButtonFlags_MouseButtonMask_)
        refuseArgument(args, "the button flags are those of ImGui.ButtonFlags (the mouse buttons)");
    return pushBool(L, ImGui::InvisibleButton(id, size, flags));
}

int arrowButton(lua_State* L) {
    Args args(L);
    const char* id = itemLabel(args);
    const int direction = args.whole();
    // ImGuiDir_None is -1 and has no arrow to draw, so the range starts at ImGuiDir_Left, which is
    // 0.
    require(L, direction >= ImGuiDir_Left && direction < ImGuiDir_COUNT, "ArrowButton needs a direction of ImGui.Dir");
    return pushBool(L, ImGui::ArrowButton(id, direction));
}

// The optional items after texture and size: each taken when present.
struct ImageItems {
    // Texture coordinates of the upper left and lower right corners; the defaults show the whole
    // texture.
    ImVec2 uv0 = ImVec2(0, 0);
    ImVec2 uv1 = ImVec2(1, 1);
};

int image(lua_State* L) {
    Args args(L);
    const ImTextureID texture = textureArgument(args);
    const ImVec2 size = args.pair();
    ImageItems items;
    items.uv0 = args.optPair(items.uv0);
    items.uv1 = args.optPair(items.uv1);
    // Optional colours are taken in order, so a border can be given only after a tint. White
    // leaves the texture's colours as they are, and a border with alpha 0 is not drawn.
    const ImVec4 tint = args.has() ? args.colour() : ImVec4(1, 1, 1, 1);
    const ImVec4 border = args.has() ? args.colour() : ImVec4(0, 0, 0, 0);
    ImGui::Image(texture, size, items.uv0, items.uv1, tint, border);
    return 0;
}

int imageButton(lua_State* L) {
    Args args(L);
    const ImTextureID texture = textureArgument(args);
    const ImVec2 size = args.pair();
    ImageItems items;
    items.uv0 = args.optPair(items.uv0);
    items.uv1 = args.optPair(items.uv1);
    // A negative padding makes ImGui use the style's frame padding, while 0 means none.
    const int padding = args.optWhole(-1);
    // The background comes before the tint here, whereas Image takes its tint first.
    const ImVec4 background = args.has() ? args.colour() : ImVec4(0, 0, 0, 0);
    const ImVec4 tint = args.has() ? args.colour() : ImVec4(1, 1, 1, 1);
    return pushBool(L, ImGui::ImageButton(texture, size, items.uv0, items.uv1, padding, background, tint));
}

int checkbox(lua_State* L) {
    Args args(L);
    const char* label = itemLabel(args);
    bool value = args.boolean();
    // Two results: whether the box was clicked, then the value after the click. The push helpers
    // return the number of values they pushed, hence the 1 + below.
    pushBool(L, ImGui::Checkbox(label, &value));
    return 1 + pushBool(L, value);
}

// CheckboxFlags over ImGui's int or unsigned overload: the flags read with
// ReadFlags, the flag value with ReadValue.
template <class T, T (Args::*ReadFlags)(), T (Args::*ReadValue)()>
int checkboxFlags(lua_State* L) {
    Args args(L);
    const char* label = itemLabel(args);
    T flags = (args.*ReadFlags)();
    const T value = (args.*ReadValue)();
    pushBool(L, ImGui::CheckboxFlags(label, &flags, value));
    // A double holds every 32 bit value exactly, so unsigned flags with the top bit set reach Lua
    // as 2147483648 and not as a negative number.
    return 1 + pushNumber(L, double(flags));
}

int radioButton(lua_State* L) {
    Args args(L);
    const char* label = itemLabel(args);
    // The boolean only decides how the button is drawn. The result says whether it was clicked,
    // and the script updates its own state.
    return pushBool(L, ImGui::RadioButton(label, args.boolean()));
}

int radioButtonValue(lua_State* L) {
    Args args(L);
    const char* label = itemLabel(args);
    int value = args.integer();
    const int buttonValue = args.whole();
    // A click makes ImGui write buttonValue into value. With value 1 and buttonValue 3, a click
    // returns true and 3, and no click returns false and 1.
    pushBool(L, ImGui::RadioButton(label, &value, buttonValue));
    return 1 + pushNumber(L, value);
}

int progressBar(lua_State* L) {
    Args args(L);
    const float fraction = args.num();
    // A tiny negative width is not 0, so ImGui stretches the bar to the right edge. Height 0 takes
    // the default height, and a null overlay text makes ImGui write the percentage.
    const ImVec2 size = args.optPair(ImVec2(-FLT_MIN, 0));
    ImGui::ProgressBar(fraction, size, args.optStr(nullptr));
    return 0;
}

int beginCombo(lua_State* L) {
    Args args(L);
    const char* label = itemLabel(args);
    const char* preview = args.str();
    const int flags = args.optWhole(0);
    // The checks precede BeginCombo because that call may open the popup window, which a later
    // error would leave open.
    requireComboFlags(args, flags);
    requireWindowRoom(args);
    return pushBool(L, ImGui::BeginCombo(label, preview, flags));
}

int endCombo(lua_State* L) {
    Args args(L);
    // Checked first, since EndCombo is valid only inside a combo popup that BeginCombo opened.
    requirePopupEnd(L);
    ImGui::EndCombo();
    return 0;
}

// Callback for the table form of combo: data is the vector built there. The pointer handed out
// stays valid because the vector is not changed while ImGui runs. An index out of range gives an
// empty text.
bool comboItem(void* data, int index, const char** text) {
    const auto& items = *static_cast<const std::vector<std::string>*>(data);
    *text = index >= 0 && index < int(items.size()) ? items[size_t(index)].c_str() : "";
    return true;
}

int combo(lua_State* L) {
    Args args(L);
    const char* label = itemLabel(args);
    requireWindowRoom(args);
    // 1 based in Lua; an index the items lack selects none.
    int current = engine::truncateClamped(double(luaL_checkinteger(L, args.position())) - 1.0);
    // The index was read straight from the Lua stack, which does not advance args, so args is
    // moved past it by hand.
    args.moveTo(args.position() + 1);
    bool changed = false;
    // The type is tested exactly: a string is one list with zero bytes between its items, and
    // anything else is read as a table.
    if (lua_type(L, 3) == LUA_TSTRING) {
        // The list ends at two zero bytes; the copy supplies them, whatever
        // the script wrote.
        size_t length = 0;
        const char* list = luaL_checklstring(L, 3, &length);
        std::string items(list, length);
        items.append(2, '\0');
        args.moveTo(4);
        // Without a height, -1 leaves the limit on visible items to ImGui.
        const int height = args.optWhole(-1);
        changed = ImGui::Combo(label, &current, items.c_str(), height);
    } else {
        // Every item is read before ImGui runs: a bad item is an error
        // before the combo opens, not inside it.
        const lua_Integer count = luaL_len(L, 3);
        std::vector<std::string> items;
        // A __len metamethod may return a negative length, which would become a huge size_t. It
        // counts as 0 here, and the loop below then does not run.
        items.reserve(size_t(count > 0 ? count : 0));
        for (lua_Integer i = 1; i <= count; ++i) {
            // The table is pushed again so that the item sits above a known entry; the pop of 2
            // then removes both and keeps the stack level over a long list.
            lua_pushvalue(L, 3);
            lua_geti(L, -1, i);
            size_t length = 0;
            const char* item = luaL_checklstring(L, -1, &length);
            // Copied before the pop, after which Lua may collect the string. The length is passed
            // along, so the copy does not depend on a terminator.
            items.emplace_back(item, length);
            lua_pop(L, 2);
        }
        changed = ImGui::Combo(label, &current, &comboItem, &items, int(items.size()), -1);
    }
    pushBool(L, changed);
    // Back to 1 based: item 0 returns 1, and no selection, -1, returns 0. Adding in double cannot
    // overflow an int.
    return 1 + pushNumber(L, double(current) + 1);
}

int treeNode(lua_State* L) {
    Args args(L);
    // True means the node is open and has pushed its level, which the script must close with
    // TreePop.
    return pushBool(L, ImGui::TreeNode(itemLabel(args)));
}

int treeNodeWithText(lua_State* L) {
    Args args(L);
    const char* id = itemLabel(args);
    // The id is separate from the text shown, so the text may change between frames while the node
    // keeps its open state.
    return pushBool(L, ImGui::TreeNode(id, "%s", textArgument(args)));
}

int treeNodeEx(lua_State* L) {
    Args args(L);
    const char* label = itemLabel(args);
    return pushBool(L, ImGui::TreeNodeEx(label, args.optWhole(0)));
}

int treeNodeExWithText(lua_State* L) {
    Args args(L);
    const char* id = itemLabel(args);
    // Flags are required here, unlike in treeNodeEx, because the text follows them.
    const int flags = args.whole();
    return pushBool(L, ImGui::TreeNodeEx(id, flags, "%s", textArgument(args)));
}

int treePop(lua_State* L) {
    Args args(L);
    // TreePop also pops an ID. The lowest entry of the ID stack is the window's own, so more than
    // one must be present, and the top one must not belong to a table.
    require(L, window().DC.TreeDepth > 0 && window().IDStack.Size > 1 && !engine::imgui::atTableId(),
            "TreePop without an open tree node");
    requireIdNotScoped(L);
    ImGui::TreePop();
    return 0;
}

int collapsingHeader(lua_State* L) {
    Args args(L);
    const char* label = itemLabel(args);
    // The type of the second argument picks the overload. A boolean adds a close button and a
    // second result, which turns false once the header is closed; otherwise the second argument is
    // the optional flags.
    if (args.count() >= 2 && lua_type(L, 2) == LUA_TBOOLEAN) {
        bool visible = args.boolean();
        const int flags = args.optWhole(0);
        pushBool(L, ImGui::CollapsingHeader(label, &visible, flags));
        return 1 + pushBool(L, visible);
    }
    return pushBool(L, ImGui::CollapsingHeader(label, args.optWhole(0)));
}

int setNextItemOpen(lua_State* L) {
    Args args(L);
    const bool open = args.boolean();
    ImGui::SetNextItemOpen(open, args.cond());
    return 0;
}

int selectable(lua_State* L) {
    Args args(L);
    const char* label = itemLabel(args);
    bool selected = args.boolean();
    const int flags = args.optWhole(0);
    const ImVec2 size = args.optPair(ImVec2(0, 0));
    // ImGui flips selected on a click, so the script gets the click and then the new state.
    pushBool(L, ImGui::Selectable(label, &selected, flags, size));
    return 1 + pushBool(L, selected);
}

int beginListBox(lua_State* L) {
    Args args(L);
    const char* label = args.str();
    requireWindowRoom(args);
    const bool open = ImGui::BeginListBox(label, args.optPair(ImVec2(0, 0)));
    // The scope is recorded only when the list box opened, because only then may EndListBox be
    // called.
    if (open)
        opened(Scope::listBox);
    return pushBool(L, open);
}

int endListBox(lua_State* L) {
    Args args(L);
    // Both checks run before the scope is closed, so a refused call leaves the record and ImGui's
    // window matching.
    requireClosable(L, Scope::listBox);
    requireWindowEnd(L, true, true);
    closed(Scope::listBox);
    ImGui::EndListBox();
    return 0;
}

// Value with a prefix and one value of ImGui's overload for V.
template <class V, V (Args::*Read)()>
int value(lua_State* L) {
    Args args(L);
    const char* prefix = args.str();
    // The return type of Read selects ImGui's overload, so a boolean prints as true or false and
    // not as a number.
    ImGui::Value(prefix, (args.*Read)());
    return 0;
}

// Maps Lua names to functions. A name has one function, so overloads of an ImGui function get
// entries of their own with a number suffix.
const Function kTextFunctions[] = {
    {"TextUnformatted",
     [](lua_State* L) -> int {
         Args args(L);
         const char* shown = args.str();
         requireWrappedTextDrawable(args, shown, false);
         ImGui::TextUnformatted(shown);
         return 0;
     }},
    {"Text", &text},
    {"TextColored", &textColored},
    {"TextDisabled", &formattedText<&ImGui::TextDisabled>},
    {"TextWrapped", &formattedText<&ImGui::TextWrapped, true>},
    {"LabelText", &labelText},
    {"BulletText", &formattedText<&ImGui::BulletText>},
    {"Button", &button},
    {"SmallButton",
     [](lua_State* L) -> int {
         Args args(L);
         return pushBool(L, ImGui::SmallButton(itemLabel(args)));
     }},
    {"InvisibleButton", &invisibleButton},
    {"ArrowButton", &arrowButton},
    {"Image", &image},
    {"ImageButton", &imageButton},
    {"Checkbox", &checkbox},
    {"CheckboxFlags", &checkboxFlags<int, &Args::integer, &Args::whole>},
    {"CheckboxFlags_3", &checkboxFlags<unsigned, &Args::uinteger, &Args::uinteger>},
    {"RadioButton", &radioButton},
    {"RadioButton_3", &radioButtonValue},
    {"ProgressBar", &progressBar},
    VEK_IMGUI_VOID(Bullet),
    {"BeginCombo", &beginCombo},
    {"EndCombo", &endCombo},
    {"Combo", &combo},
};

const Function kTreeFunctions[] = {
    {"TreeNode", &treeNode},
    {"TreeNode_3", &treeNodeWithText},
    {"TreeNodeEx", &treeNodeEx},
    {"TreeNodeEx_4", &treeNodeExWithText},
    {"TreePush",
     [](lua_State* L) -> int {
         Args args(L);
         // Adds a tree level and an ID without drawing a node; TreePop undoes it as it does an
         // open TreeNode.
         ImGui::TreePush(args.str());
         return 0;
     }},
    {"TreePop", &treePop},
    VEK_IMGUI_NUMBER(GetTreeNodeToLabelSpacing),
    {"CollapsingHeader", &collapsingHeader},
    {"SetNextItemOpen", &setNextItemOpen},
    {"Selectable", &selectable},
    {"BeginListBox", &beginListBox},
    {"EndListBox", &endListBox},
    {"Value", &value<bool, &Args::boolean>},
    {"Value_2", &value<int, &Args::whole>},
    {"Value_2_2", &value<unsigned, &Args::uinteger>},
    {"Value_3",
     [](lua_State* L) -> int {
         Args args(L);
         const char* prefix = args.str();
         const float value = args.num();
         ImGui::Value(prefix, value, args.optStr(nullptr));
         return 0;
     }},
};

}  // namespace

// The span refers to a static array, so it stays valid for the whole run.
std::span<const Function> textFunctions() { return kTextFunctions; }
std::span<const Function> treeFunctions() { return kTreeFunctions; }

}  // namespace lua::imgui
