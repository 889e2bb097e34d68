#include "lua/imgui/imgui_args.h"

#include <imgui_internal.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/clamped_int.h"
#include "lua/imgui/imgui_module.h"
#include "lua/kit/protected_call.h"
#include "lua/scene/color_lua.h"

namespace lua::imgui {

Args::Args(lua_State* L, Needs needs) : _L(L), _n(lua_gettop(L)) {
    if (needs == Needs::nothing)
        return;
    ImGuiContext* context = ImGui::GetCurrentContext();
    if (!context)
        luaL_error(L, "ImGui: no current context");
    if (needs == Needs::frame && (!context->WithinFrameScope || !context->CurrentWindow))
        luaL_error(L, "ImGui: called outside a frame");
    if (needs == Needs::frame && foreignTextureOnTop(*context) && !isDrawListFunction(functionName(L)))
        luaL_error(L, "ImGui: %s: ImDrawList.PushTextureID is in effect, and ImGui draws its text with the font's "
                      "texture: PopTextureID first", functionName(L));
}

bool foreignTextureOnTop(const ImGuiContext& g) {
    const ImDrawList* list = g.CurrentWindow ? g.CurrentWindow->DrawList : nullptr;
    return list && g.Font && list->_CmdHeader.TextureId != g.Font->ContainerAtlas->TexID;
}

bool isDrawListFunction(const char* name) {
    for (const Function& entry : drawListFunctions())
        if (entry.name == name)
            return true;
    return false;
}

const char* Args::str() { return luaL_checklstring(_L, _pos++, nullptr); }

const char* Args::optStr(const char* fallback) {
    const int at = _pos++;
    return _n >= at ? lua_tolstring(_L, at, nullptr) : fallback;
}

float Args::num() { return float(luaL_checknumber(_L, _pos++)); }
double Args::real() { return luaL_checknumber(_L, _pos++); }

float Args::optNum(float fallback) { return float(optReal(fallback)); }

double Args::optReal(double fallback) {
    const int at = _pos++;
    return _n >= at ? lua_tonumberx(_L, at, nullptr) : fallback;
}

int Args::integer() { return int(uint32_t(uint64_t(luaL_checkinteger(_L, _pos++)))); }

int Args::whole() { return engine::truncateClamped(luaL_checknumber(_L, _pos++)); }

int Args::optWhole(int fallback) {
    const int at = _pos++;
    return _n >= at ? engine::truncateClamped(lua_tonumberx(_L, at, nullptr)) : fallback;
}

bool Args::boolean() { return lua_toboolean(_L, _pos++) != 0; }

bool Args::optBool(bool fallback) {
    const int at = _pos++;
    return _n >= at ? lua_toboolean(_L, at) != 0 : fallback;
}

ImVec4 Args::colour() {
    // No colour is a table: the module itself there is a colon written for
    // a dot (ImGui:TextColored(...)), told in this function's name.
    if (lua_type(_L, _pos) == LUA_TTABLE)
        luaL_typeerror(_L, _pos, "colour");
    const engine::Color c = lua::scene::colorFromLua(_L, _pos++);
    return ImVec4(float(c.r()) / 255.0f, float(c.g()) / 255.0f, float(c.b()) / 255.0f, float(c.a()) / 255.0f);
}

namespace {

float finiteValue(lua_State* L, float value) {
    if (!std::isfinite(value))
        luaL_error(L, "ImGui: %s: a position or size is a finite number", functionName(L));
    return value;
}

}  // namespace

float Args::finite() { return finiteValue(_L, num()); }
float Args::optFinite(float fallback) { return finiteValue(_L, optNum(fallback)); }

ImVec2 Args::pair() {
    const float x = finite();
    return ImVec2(x, finite());
}

ImVec2 Args::optPair(ImVec2 fallback) { return hasPair() ? pair() : fallback; }

int Args::cond() {
    const int value = optWhole(0);
    const bool member = value == ImGuiCond_None || value == ImGuiCond_Always || value == ImGuiCond_Once ||
                        value == ImGuiCond_FirstUseEver || value == ImGuiCond_Appearing;
    if (!member)
        luaL_error(_L, "ImGui: %s: a condition is one member of ImGui.Cond, got %d", functionName(_L), value);
    return value;
}

int Args::popupFlags(int fallback) {
    const int flags = optWhole(fallback);
    if (flags < 0 || (flags & ImGuiPopupFlags_MouseButtonMask_) >= ImGuiMouseButton_COUNT)
        luaL_error(_L, "ImGui: %s: the popup flags' mouse button (their lowest bits) is 0 to %d, got flags %d",
                   functionName(_L), ImGuiMouseButton_COUNT - 1, flags);
    return flags;
}

int Args::button() {
    const int value = whole();
    if (value < 0 || value >= ImGuiMouseButton_COUNT)
        luaL_error(_L, "ImGui: mouse button %d out of range 0 to %d", value, ImGuiMouseButton_COUNT - 1);
    return value;
}

ImGuiModuleClass& Args::module() const {
    return *static_cast<ImGuiModuleClass*>(lua_touserdata(_L, lua_upvalueindex(1)));
}

const char* functionName(lua_State* L) {
    const auto* name = static_cast<const char*>(lua_touserdata(L, lua_upvalueindex(2)));
    return name ? name : "ImGui";
}

namespace {

// Raises the formatter's error (on top) as the error of the running
// function, whose frame the script called: Lua's argument errors name it and
// count the script's own arguments ("bad argument #2 to 'Text' (number
// expected, got string)"), another error of the format gets the function's
// name in front. Memory errors pass as they are.
[[noreturn]] void raiseFormatError(lua_State* L, int status, int formatAt) {
    const char* message = lua_tostring(L, -1);
    if (status != LUA_ERRRUN || !message)
        lua_error(L);
    constexpr const char kArgument[] = "bad argument #";
    int argument = 0;
    int used = 0;
    if (std::strncmp(message, kArgument, sizeof kArgument - 1) == 0 &&
        std::sscanf(message + sizeof kArgument - 1, "%d%n", &argument, &used) == 1) {
        const char* detail = std::strchr(message + sizeof kArgument - 1 + used, '(');
        const size_t length = detail ? std::strlen(detail) : 0;
        if (argument > 0 && length >= 2 && detail[length - 1] == ')') {
            lua_pushlstring(L, detail + 1, length - 2);
            luaL_argerror(L, formatAt - 1 + argument, lua_tostring(L, -1));
        }
    }
    luaL_error(L, "ImGui: %s: %s", functionName(L), message);
    std::abort();  // luaL_error does not return
}

}  // namespace

const char* textArgument(Args& args) {
    lua_State* L = args.state();
    const int at = args.position();
    if (args.count() == at)
        return luaL_checklstring(L, at, nullptr);
    // Checked here, in the frame the script called, so that a colon written
    // for a dot (ImGui:Text("x %d", 1)) names the function: "calling 'Text'
    // on bad self".
    if (!lua_isstring(L, at))
        luaL_typeerror(L, at, "string");
    // The formatter runs on copies, so the fixed arguments stay on the stack
    // (and alive) until ImGui has read them.
    lua_pushcfunction(L, args.module().formatFunc());
    const int values = args.count() >= at ? args.count() - at + 1 : 0;
    for (int i = 0; i < values; ++i)
        lua_pushvalue(L, at + i);
    const int status = LuaIntf::protectedCall(L, values, 1, nullptr);
    if (status != LUA_OK)
        raiseFormatError(L, status, at);
    const char* text = lua_tolstring(L, -1, nullptr);
    if (!text)
        luaL_error(L, "ImGui: the text formatter gave no text");
    return text;
}

void addFunctions(lua_State* L, ImGuiModuleClass& module, std::span<const Function> functions) {
    for (const Function& entry : functions) {
        lua_pushstring(L, entry.name);
        lua_pushlightuserdata(L, &module);
        // The names are the function lists' own constants, alive as long
        // as the program.
        lua_pushlightuserdata(L, const_cast<char*>(entry.name));
        lua_pushcclosure(L, entry.function, 2);
        lua_rawset(L, -3);
    }
}

}  // namespace lua::imgui
