// Editing widgets: drags, sliders and vertical sliders of 1 to 4 floats or
// ints, the text inputs over the module's shared buffer, numeric inputs,
// colour editors, the colour button and the colour-edit options. Every
// edited value goes in as arguments and comes back after the changed flag.
#include <cfloat>
#include <climits>
#include <cstring>
#include <string>

#include "lua/imgui/imgui_argument_checks.h"
#include "lua/imgui/imgui_function_macros.h"
#include "lua/imgui/imgui_guards.h"
#include "lua/imgui/imgui_module.h"

namespace lua::imgui {
namespace {

// Returns the number of results for Lua, the flag included: DragFloat3 gives 1 + 3 = 4. A 32-bit
// int passes through double without loss.
template <class T>
int pushValues(lua_State* L, bool changed, const T* values, int count) {
    pushBool(L, changed);
    for (int i = 0; i < count; ++i)
        lua_pushnumber(L, double(values[i]));
    return 1 + count;
}

// What the float and int editors differ in: how a component and a limit
// are read, ImGui's data type and the default format.
struct FloatKind {
    using Value = float;
    static constexpr ImGuiDataType type = ImGuiDataType_Float;
    static constexpr const char* format = "%.3f";
    static float component(Args& args) { return args.num(); }
    static float limit(Args& args) { return args.num(); }
    // Both limits default to 0, and a drag whose low is not below its high is not limited at all.
    static float optLimit(Args& args) { return args.optNum(0.0f); }
    // Two limits at the ends of this range lie FLT_MAX apart, so their difference still fits a
    // float. A NaN fails the comparison and is refused.
    static void requireRange(lua_State* L, float low, float high) {
        require(L, low >= -FLT_MAX / 2 && high <= FLT_MAX / 2,
                "slider limits must lie within -FLT_MAX/2 and FLT_MAX/2");
    }
};

struct IntKind {
    using Value = int;
    static constexpr ImGuiDataType type = ImGuiDataType_S32;
    static constexpr const char* format = "%d";
    // Values and limits are read by different Args functions here, which is why a kind has both
    // component and limit although they are alike for floats.
    static int component(Args& args) { return args.integer(); }
    static int limit(Args& args) { return args.whole(); }
    static int optLimit(Args& args) { return args.optWhole(0); }
    // INT_MIN / 2 is -1073741824 and INT_MAX / 2 is 1073741823, so the widest range spans
    // 2147483647, exactly INT_MAX. 2^30 itself is refused as a high limit.
    static void requireRange(lua_State* L, int low, int high) {
        require(L, low >= INT_MIN / 2 && high <= INT_MAX / 2, "slider limits must lie within -2^30 and 2^30");
    }
};

// One body serves all the plain drags: Kind gives the type and N the number of components. The
// arguments are the label, N values, speed, low, high, format and flags, so the speed of
// DragFloat3 is the fifth.
template <class Kind, int N>
int drag(lua_State* L) {
    Args args(L);
    // Several components sit under the label's id; one is the item itself.
    const char* label = N == 1 ? itemLabel(args) : args.str();
    typename Kind::Value v[N];
    for (auto& component : v)
        component = Kind::component(args);
    const float speed = args.optNum(1.0f);
    const typename Kind::Value low = Kind::optLimit(args);
    const typename Kind::Value high = Kind::optLimit(args);
    const char* format = args.optStr(Kind::format);
    const int flags = args.optWhole(0);
    // Checked before the widget is called, so that refused flags raise with nothing submitted to
    // ImGui.
    requireSliderFlags(L, flags);
    // v holds N values, and the library edits them in place; pushValues then returns them whether
    // they changed or not.
    const bool changed = N == 1 ? ImGui::DragScalar(label, Kind::type, v, speed, &low, &high, format, flags)
                                : ImGui::DragScalarN(label, Kind::type, v, N, speed, &low, &high, format, flags);
    return pushValues(L, changed, v, N);
}

int dragFloatRange(lua_State* L) {
    Args args(L);
    // The two drags sit under the label's id, as the components of drag do, so the label is read
    // as plain text and not by itemLabel.
    const char* label = args.str();
    float v[2];
    v[0] = args.num();
    v[1] = args.num();
    const float speed = args.optNum(1.0f);
    const float low = args.optNum(0.0f);
    const float high = args.optNum(0.0f);
    const char* format = args.optStr("%.3f");
    // Without a second format the library shows both ends with the first one.
    const char* formatMax = args.optStr(nullptr);
    const int flags = args.optWhole(0);
    requireSliderFlags(L, flags);
    // pushValues gets v as a pointer and reads it only after the widget has returned, so it sees
    // the edited values although both stand in one call. The other functions that nest the widget
    // in pushValues rely on this too.
    return pushValues(L, ImGui::DragFloatRange2(label, &v[0], &v[1], speed, low, high, format, formatMax, flags), v, 2);
}

int dragIntRange(lua_State* L) {
    Args args(L);
    const char* label = args.str();
    int v[2];
    v[0] = args.integer();
    v[1] = args.integer();
    const float speed = args.optNum(1.0f);
    const int low = args.optWhole(0);
    const int high = args.optWhole(0);
    const char* format = args.optStr("%d");
    const char* formatMax = args.optStr(nullptr);
    const int flags = args.optWhole(0);
    requireSliderFlags(L, flags);
    return pushValues(L, ImGui::DragIntRange2(label, &v[0], &v[1], speed, low, high, format, formatMax, flags), v, 2);
}

template <class Kind, int N>
int slider(lua_State* L) {
    Args args(L);
    const char* label = N == 1 ? itemLabel(args) : args.str();
    typename Kind::Value v[N];
    for (auto& component : v)
        component = Kind::component(args);
    // A slider needs both limits, so unlike those of drag they have no default.
    const typename Kind::Value low = Kind::limit(args);
    const typename Kind::Value high = Kind::limit(args);
    const char* format = args.optStr(Kind::format);
    const int flags = args.optWhole(0);
    requireSliderFlags(L, flags);
    // Runs after both limits are read and before the widget, because the library itself demands
    // this range of a slider.
    Kind::requireRange(L, low, high);
    const bool changed = N == 1 ? ImGui::SliderScalar(label, Kind::type, v, &low, &high, format, flags)
                                : ImGui::SliderScalarN(label, Kind::type, v, N, &low, &high, format, flags);
    return pushValues(L, changed, v, N);
}

int sliderAngle(lua_State* L) {
    Args args(L);
    const char* label = itemLabel(args);
    // The value is in radians on the way in and out, while the limits and the shown number are in
    // degrees: pi / 2 appears as 90 deg.
    float radians = args.num();
    const float low = args.optNum(-360.0f);
    const float high = args.optNum(360.0f);
    const char* format = args.optStr("%.0f deg");
    const int flags = args.optWhole(0);
    requireSliderFlags(L, flags);
    FloatKind::requireRange(L, low, high);
    return pushValues(L, ImGui::SliderAngle(label, &radians, low, high, format, flags), &radians, 1);
}

int vSliderFloat(lua_State* L) {
    Args args(L);
    const char* label = itemLabel(args);
    // The size stands between label and value, so the value is not the second argument as in the
    // other sliders.
    const ImVec2 size = args.pair();
    float value = args.num();
    const float low = args.num();
    const float high = args.num();
    const char* format = args.optStr("%.3f");
    const int flags = args.optWhole(0);
    requireSliderFlags(L, flags);
    FloatKind::requireRange(L, low, high);
    return pushValues(L, ImGui::VSliderFloat(label, size, &value, low, high, format, flags), &value, 1);
}

int vSliderInt(lua_State* L) {
    Args args(L);
    const char* label = itemLabel(args);
    const ImVec2 size = args.pair();
    int value = args.integer();
    const int low = args.whole();
    const int high = args.whole();
    const char* format = args.optStr("%d");
    const int flags = args.optWhole(0);
    requireSliderFlags(L, flags);
    IntKind::requireRange(L, low, high);
    return pushValues(L, ImGui::VSliderInt(label, size, &value, low, high, format, flags), &value, 1);
}

// The shared buffer grows when ImGui asks for room while text is typed.
int resizeTextBuffer(ImGuiInputTextCallbackData* data) {
    // Other events that the script's flags may ask for end here without effect.
    if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
        auto* buffer = static_cast<std::string*>(data->UserData);
        // The string takes the length that ImGui asks for and keeps room for the closing zero
        // behind it.
        buffer->resize(size_t(data->BufTextLen));
        // Resizing may have moved the characters, so ImGui is given the new address; it would
        // otherwise go on writing to the old one.
        data->Buf = buffer->data();
    }
    return 0;
}

// Chosen at compile time: it decides which library call is made, and whether a hint or a size is
// among the arguments.
enum class TextInput { single, multiline, hint };

template <TextInput Kind>
int inputText(lua_State* L) {
    Args args(L);
    const char* label = itemLabel(args);
    // The hint stands between label and text, so it has to be read before the text.
    const char* hint = Kind == TextInput::hint ? args.str() : nullptr;
    const char* text = args.str();
    const ImVec2 size = Kind == TextInput::multiline ? args.optPair(ImVec2(0, 0)) : ImVec2(0, 0);
    int flags = args.optWhole(0);
    if (args.has()) {
        // A callback argument is accepted and has no effect.
        lua_pushvalue(L, args.position());
        // luaL_ref takes the pushed copy off the stack and luaL_unref frees its slot at once, so
        // the stack is as before and nothing is kept.
        luaL_unref(L, LUA_REGISTRYINDEX, luaL_ref(L, LUA_REGISTRYINDEX));
    }
    // Tests the flags as the script gave them, before the resize flag that this function needs for
    // itself is added.
    requireTextInputFlags(args, flags, Kind == TextInput::multiline ? TextInputKind::multiline : TextInputKind::line);
    std::string& buffer = args.module().textBuffer();
    // The text is copied up to its first zero, replacing whatever the last input left in the
    // shared buffer.
    buffer.assign(text, std::strlen(text));
    flags |= ImGuiInputTextFlags_CallbackResize;
    bool changed = false;
    // Taken after the assignment, which may have enlarged the buffer. The string has one byte
    // beyond its capacity for the closing zero: a capacity of 15 gives ImGui 16 bytes.
    const size_t room = buffer.capacity() + 1;
    switch (Kind) {
        case TextInput::single:
            changed = ImGui::InputText(label, buffer.data(), room, flags, &resizeTextBuffer, &buffer);
            break;
        case TextInput::multiline:
            changed = ImGui::InputTextMultiline(label, buffer.data(), room, size, flags, &resizeTextBuffer, &buffer);
            break;
        case TextInput::hint:
            changed = ImGui::InputTextWithHint(label, hint, buffer.data(), room, flags, &resizeTextBuffer, &buffer);
            break;
    }
    pushBool(L, changed);
    // ImGui writes in place up to the capacity: the text ends at its zero.
    lua_pushlstring(L, buffer.data(), strnlen(buffer.data(), buffer.capacity()));
    // A password stays in the shared buffer no longer than the call.
    if (flags & ImGuiInputTextFlags_Password) {
        // The whole capacity is overwritten, since typed text may reach beyond the string's size,
        // and clear alone would only set the length to 0. Lua has its own copy by now, so the
        // result is not affected.
        std::memset(buffer.data(), 0, buffer.capacity());
        buffer.clear();
    }
    return 2;
}

// The format of InputFloat and InputDouble: the first position after the
// arguments present, read as a required string.
template <class T>
int inputReal(lua_State* L) {
    Args args(L);
    const char* label = itemLabel(args);
    T value = T(args.real());
    T step = 0;
    T stepFast = 0;
    // The count includes label and value, so a third argument is the step and a fourth the fast
    // step; absent ones stay 0.
    if (args.count() >= 3)
        step = T(args.optReal(0));
    if (args.count() >= 4)
        stepFast = T(args.optReal(0));
    // With 2 arguments the format is looked for at position 3, with 3 at position 4, and with 4 or
    // more at position 5. A full call with label, value, step, fast step, format and flags thus
    // has its format fifth and its flags sixth.
    args.moveTo(args.count() <= 2 ? 3 : args.count() == 3 ? 4 : 5);
    const char* format = args.str();
    const int flags = args.optWhole(0);
    requireTextInputFlags(args, flags, TextInputKind::numeric);
    bool changed = false;
    // The size of T selects the call at compile time, so each instantiation contains only the one
    // that fits its value's type.
    if constexpr (sizeof(T) == sizeof(float))
        changed = ImGui::InputFloat(label, &value, step, stepFast, format, flags);
    else
        changed = ImGui::InputDouble(label, &value, step, stepFast, format, flags);
    return pushValues(L, changed, &value, 1);
}

template <int N>
int inputFloatN(lua_State* L) {
    Args args(L);
    const char* label = args.str();
    float v[N];
    for (float& component : v)
        component = args.num();
    // The format follows the components directly and has no default, as in inputReal.
    const char* format = args.str();
    const int flags = args.optWhole(0);
    requireTextInputFlags(args, flags, TextInputKind::numeric);
    // The two null pointers are the steps: without them the library shows no step buttons.
    return pushValues(L, ImGui::InputScalarN(label, ImGuiDataType_Float, v, N, nullptr, nullptr, format, flags), v, N);
}

int inputInt(lua_State* L) {
    Args args(L);
    const char* label = itemLabel(args);
    int value = args.integer();
    // A step of 0 or less removes the plus and minus buttons; the fast step applies while Ctrl is
    // held.
    const int step = args.optWhole(1);
    const int stepFast = args.optWhole(100);
    const int flags = args.optWhole(0);
    requireTextInputFlags(args, flags, TextInputKind::numeric);
    return pushValues(L, ImGui::InputInt(label, &value, step, stepFast, flags), &value, 1);
}

template <int N>
int inputIntN(lua_State* L) {
    Args args(L);
    const char* label = args.str();
    int v[N];
    for (int& component : v)
        component = args.integer();
    // The format is fixed to %d in the call below, so the flags come right after the components:
    // for InputInt2 they are the fourth argument.
    const int flags = args.optWhole(0);
    requireTextInputFlags(args, flags, TextInputKind::numeric);
    return pushValues(L, ImGui::InputScalarN(label, ImGuiDataType_S32, v, N, nullptr, nullptr, "%d", flags), v, N);
}

template <int N, bool Picker>
int colourEditor(lua_State* L) {
    Args args(L);
    const char* label = args.str();
    float v[N];
    for (float& component : v)
        component = args.num();
    const int flags = args.optWhole(0);
    // Picker and editor accept different flags, so the check is told which of them is meant.
    requireColourFlags(args, flags, Picker ? ColourFlagsUse::picker : ColourFlagsUse::editor);
    bool changed = false;
    // The picker branch comes first and calls ColorPicker3 whatever N is, so Picker belongs with
    // an N of 3, as in the table. A picker of four components would need a branch of its own.
    if constexpr (Picker)
        changed = ImGui::ColorPicker3(label, v, flags);
    else if constexpr (N == 3)
        changed = ImGui::ColorEdit3(label, v, flags);
    else
        changed = ImGui::ColorEdit4(label, v, flags);
    return pushValues(L, changed, v, N);
}

int colourButton(lua_State* L) {
    Args args(L);
    const char* id = itemLabel(args);
    const ImVec4 colour = args.colour();
    const int flags = args.optWhole(0);
    // Nothing is edited here, so the pressed flag is the only result. A size of 0 in either
    // direction takes the library's default.
    return pushBool(L, ImGui::ColorButton(id, colour, flags, args.optPair(ImVec2(0, 0))));
}

const Function kFunctions[] = {
    {"DragFloat", &drag<FloatKind, 1>},
    {"DragFloat2", &drag<FloatKind, 2>},
    {"DragFloat3", &drag<FloatKind, 3>},
    {"DragFloat4", &drag<FloatKind, 4>},
    {"DragFloatRange2", &dragFloatRange},
    {"DragInt", &drag<IntKind, 1>},
    {"DragInt2", &drag<IntKind, 2>},
    {"DragInt3", &drag<IntKind, 3>},
    {"DragInt4", &drag<IntKind, 4>},
    {"DragIntRange2", &dragIntRange},
    {"SliderFloat", &slider<FloatKind, 1>},
    {"SliderFloat2", &slider<FloatKind, 2>},
    {"SliderFloat3", &slider<FloatKind, 3>},
    {"SliderFloat4", &slider<FloatKind, 4>},
    {"SliderAngle", &sliderAngle},
    {"SliderInt", &slider<IntKind, 1>},
    {"SliderInt2", &slider<IntKind, 2>},
    {"SliderInt3", &slider<IntKind, 3>},
    {"SliderInt4", &slider<IntKind, 4>},
    {"VSliderFloat", &vSliderFloat},
    {"VSliderInt", &vSliderInt},
    {"InputText", &inputText<TextInput::single>},
    {"InputTextMultiline", &inputText<TextInput::multiline>},
    {"InputTextWithHint", &inputText<TextInput::hint>},
    {"InputFloat", &inputReal<float>},
    {"InputFloat2", &inputFloatN<2>},
    {"InputFloat3", &inputFloatN<3>},
    {"InputFloat4", &inputFloatN<4>},
    {"InputInt", &inputInt},
    {"InputInt2", &inputIntN<2>},
    {"InputInt3", &inputIntN<3>},
    {"InputInt4", &inputIntN<4>},
    {"InputDouble", &inputReal<double>},
    {"ColorEdit3", &colourEditor<3, false>},
    {"ColorEdit4", &colourEditor<4, false>},
    {"ColorPicker3", &colourEditor<3, true>},
    {"ColorButton", &colourButton},
    {"SetColorEditOptions",
     [](lua_State* L) -> int {
         Args args(L);
         const int flags = args.whole();
         // Tested against the rules for options, which are told apart from those for an editor or
         // a picker.
         requireColourFlags(args, flags, ColourFlagsUse::options);
         // ImGui keeps these options in the current context, so they outlast the call and serve as
         // defaults for colour editors drawn later.
         ImGui::SetColorEditOptions(flags);
         return 0;
     }},
};

}  // namespace

std::span<const Function> editorFunctions() { return kFunctions; }

}  // namespace lua::imgui
