#pragma once
// Reading the arguments of an ImGui function from the Lua stack, left to
// right from a running position, and pushing its results. An optional
// argument is present when the call reaches its position (an explicit nil
// counts and is read by its kind); an optional pair of numbers only when
// the call reaches its second number, and an absent pair does not move the
// position. Integer results are pushed as floats (unsigned where ImGui's
// value is). Every function of the module is a closure over the module's
// binding object and the name it is registered under.
#include <imgui.h>
#include <lua.hpp>

#include <cstdint>
#include <span>

namespace lua::imgui {

class ImGuiModuleClass;

// One function of the table ImGui (or of ImGui.ImDrawList).
struct Function {
    const char* name;
    lua_CFunction function;
};

// What a function needs before it reads anything: nothing, a current
// context, or a frame of it in progress (between NewFrame and Render), in
// which the current window draws with the font's texture unless the
// function is one of ImGui.ImDrawList.
enum class Needs { nothing, context, frame };

class Args {
public:
    Args(lua_State* L, Needs needs = Needs::frame);

    lua_State* state() const { return _L; }
    int count() const { return _n; }
    int position() const { return _pos; }
    void moveTo(int position) { _pos = position; }
    // Whether the next single argument, or the next pair, is present.
    bool has() const { return _n >= _pos; }
    bool hasPair() const { return _n >= _pos + 1; }

    const char* str();
    // A string or a number gives its text, anything else null.
    const char* optStr(const char* fallback = nullptr);
    float num();
    double real();
    // A number that is finite as a float (a position, a size or a width:
    // the library's layout turns an infinite one into NaN, which it then
    // indexes its table of circle segments by).
    float finite();
    float optFinite(float fallback);
    float optNum(float fallback);
    double optReal(double fallback);
    // An integer (the low 32 bits).
    int integer();
    unsigned uinteger() { return unsigned(integer()); }
    // A number truncated toward zero, clamped to the 32-bit range.
    int whole();
    int optWhole(int fallback);
    bool boolean();
    bool optBool(bool fallback);
    // A colour value (a colour object, 0xRRGGBBAA or a name) as floats.
    ImVec4 colour();
    ImU32 packed() { return ImU32(integer()); }
    // Two finite numbers.
    ImVec2 pair();
    ImVec2 optPair(ImVec2 fallback);
    // A condition: 0 or a single ImGui.Cond member.
    int cond();
    // A mouse button, 0 to 4.
    int button();
    // ImGui.PopupFlags, optional: not negative, and a mouse button of 0 to
    // 4 in the lowest bits.
    int popupFlags(int fallback);
    // The module's binding object.
    ImGuiModuleClass& module() const;

private:
    lua_State* _L;
    int _n;
    int _pos = 1;
};

// Whether the current window's list draws with a texture the script pushed
// (ImDrawList.PushTextureID) rather than the font's, with which the library
// draws text (and stops the process when it is not current). Only the
// draw-list functions are taken then (a name of drawListFunctions()).
bool foreignTextureOnTop(const ImGuiContext& g);
bool isDrawListFunction(const char* name);

// The name the running function of the module is registered under
// ("Button"), for its error messages; "ImGui" outside such a function.
const char* functionName(lua_State* L);

// The text of a text function (k fixed arguments, already read): the
// argument after them as it is when it is the last one, else string.format
// of it and the ones after it. The formatted text stays on the stack, and
// the arguments with it, until the function returns.
const char* textArgument(Args& args);

inline int pushBool(lua_State* L, bool value) {
    lua_pushboolean(L, value);
    return 1;
}
inline int pushNumber(lua_State* L, double value) {
    lua_pushnumber(L, value);
    return 1;
}
inline int pushUnsigned(lua_State* L, unsigned value) {
    lua_pushnumber(L, double(value));
    return 1;
}
inline int pushVector(lua_State* L, const ImVec2& value) {
    lua_pushnumber(L, value.x);
    lua_pushnumber(L, value.y);
    return 2;
}

// Fills the table on top of the stack with the functions, each a closure
// over the module and its name.
void addFunctions(lua_State* L, ImGuiModuleClass& module, std::span<const Function> functions);

// The function lists, in registration order.
std::span<const Function> windowFunctions();
std::span<const Function> textFunctions();
std::span<const Function> editorFunctions();
std::span<const Function> treeFunctions();
std::span<const Function> menuFunctions();
std::span<const Function> queryFunctions();
std::span<const Function> drawListFunctions();

}  // namespace lua::imgui
