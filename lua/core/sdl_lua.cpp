/*
 * Gives scripts the module oxy.sdl: thin Lua wrappers over SDL's display, window, screen saver and
 * message box calls, plus a snapshot of the raw mouse and touch state. A wrapper reads its
 * arguments, calls SDL or the engine and pushes plain values; several queries return no value at
 * all when SDL fails. Window functions act on the engine's window, whatever a script passes first.
 * The entry tables pair script names with wrappers, and installOxySdl copies them into the module,
 * leaving out of a script thread's world whatever is bound to the main thread.
 */
#include "lua/core/sdl_lua.h"

#include <SDL.h>
#include <lua.hpp>

#include <climits>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/rect.h"
#include "engine/platform/core.h"
#include "engine/platform/raw_pointer_state.h"
#include "lua/core/main_thread_only.h"
#include "lua/kit/lua_kit.h"
#include "lua/kit/raw_api.h"
#include "lua/world/bind_module.h"
#include "lua/world/lua_context.h"

namespace lua::core {

// The match is exact and case-sensitive. Any other text, including the empty one that stands for a
// missing field, gives an information box.
uint32_t messageBoxKindFlags(std::string_view kind) {
    if (kind == "error")
        return SDL_MESSAGEBOX_ERROR;
    if (kind == "warning")
        return SDL_MESSAGEBOX_WARNING;
    return SDL_MESSAGEBOX_INFORMATION;
}

// One text gives one flag, so a button cannot ask for both keys at once; an unknown or empty text
// ties it to neither.
uint32_t messageBoxButtonFlags(std::string_view flags) {
    if (flags == "RETURNKEY_DEFAULT")
        return SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    if (flags == "ESCAPEKEY_DEFAULT")
        return SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    return 0;
}

// When SDL reports an error, all three outputs are set to 96, whatever they held before, and false
// tells the caller that the numbers were not measured.
bool queryDisplayDpi(int display, float& diagonal, float& horizontal, float& vertical) {
    if (SDL_GetDisplayDPI(display, &diagonal, &horizontal, &vertical) == 0)
        return true;
    diagonal = horizontal = vertical = 96.0f;
    return false;
}

namespace {

SDL_Window* engineWindow() { return engine::platform::getWindow(); }

// For calls that cannot work without a window: throws instead of handing SDL a null pointer. The
// message boxes use engineWindow directly, as they can do without a parent.
SDL_Window* requireWindow() {
    SDL_Window* window = engineWindow();
    if (!window)
        throw std::runtime_error("no window");
    return window;
}

int pushRect(lua_State* L, const SDL_Rect& rect) {
    lua_pushinteger(L, rect.x);
    lua_pushinteger(L, rect.y);
    lua_pushinteger(L, rect.w);
    lua_pushinteger(L, rect.h);
    return 4;
}

// Leaves one new table on the stack. Each lua_setfield pops the value just pushed, so the table is
// back on top, at -2 after the next push.
int pushMode(lua_State* L, const SDL_DisplayMode& mode) {
    lua_createtable(L, 0, 4);
    lua_pushinteger(L, lua_Integer(mode.format));
    lua_setfield(L, -2, "format");
    lua_pushinteger(L, mode.w);
    lua_setfield(L, -2, "w");
    lua_pushinteger(L, mode.h);
    lua_setfield(L, -2, "h");
    lua_pushinteger(L, mode.refresh_rate);
    lua_setfield(L, -2, "refresh_rate");
    return 1;
}

// --- display queries

int getCurrentVideoDriver(lua_State* L) {
    LuaIntf::pushStringOrNil(L, SDL_GetCurrentVideoDriver());
    return 1;
}

// SDL's number goes to the script unchanged, so a failure shows as a negative count and not as a
// Lua error.
int getNumVideoDisplays(lua_State* L) {
    lua_pushinteger(L, SDL_GetNumVideoDisplays());
    return 1;
}

int getDisplayName(lua_State* L) {
    LuaIntf::pushStringOrNil(L, SDL_GetDisplayName(LuaIntf::checkInt(L, 1)));
    return 1;
}

// A rectangle of display argument 1, or nothing when SDL cannot tell.
template <int (*Query)(int, SDL_Rect*)>
int displayRect(lua_State* L) {
    SDL_Rect rect{};
    // Returning 0 here means no results: a script that assigns the call to four variables finds
    // nil in each, which differs from a real rectangle of zeros.
    if (Query(LuaIntf::checkInt(L, 1), &rect) != 0)
        return 0;
    return pushRect(L, rect);
}

// The result of queryDisplayDpi is dropped, so a script gets 96, 96, 96 for an unknown display and
// cannot tell that from a measured 96.
int getDisplayDPI(lua_State* L) {
    float diagonal = 0, horizontal = 0, vertical = 0;
    queryDisplayDpi(LuaIntf::checkInt(L, 1), diagonal, horizontal, vertical);
    lua_pushnumber(L, diagonal);
    lua_pushnumber(L, horizontal);
    lua_pushnumber(L, vertical);
    return 3;
}

// Unlike the display rectangles, an unknown area gives four zeros, not an empty result. The values
// are pushed as floats, so a width of 1920 arrives as 1920.0.
int getSafeArea(lua_State* L) {
    engine::Rect area;
    const bool known = engine::platform::getSafeArea(&area);
    for (const int value : {area.x, area.y, area.w, area.h})
        lua_pushnumber(L, known ? lua_Number(value) : 0);
    return 4;
}

int getNumDisplayModes(lua_State* L) {
    lua_pushinteger(L, SDL_GetNumDisplayModes(LuaIntf::checkInt(L, 1)));
    return 1;
}

// Argument 1 is the display and argument 2 the mode, both counted from 0 as in SDL, not from 1 as
// in Lua.
int getDisplayMode(lua_State* L) {
    SDL_DisplayMode mode{};
    if (SDL_GetDisplayMode(LuaIntf::checkInt(L, 1), LuaIntf::checkInt(L, 2), &mode) != 0)
        return 0;
    return pushMode(L, mode);
}

// A mode of display argument 1, or nothing when SDL cannot tell.
template <int (*Query)(int, SDL_DisplayMode*)>
int displayMode(lua_State* L) {
    SDL_DisplayMode mode{};
    if (Query(LuaIntf::checkInt(L, 1), &mode) != 0)
        return 0;
    return pushMode(L, mode);
}

// --- window functions; argument 1 is ignored

int getWindowDisplayIndex(lua_State* L) {
    lua_pushinteger(L, SDL_GetWindowDisplayIndex(requireWindow()));
    return 1;
}

int getWindowID(lua_State* L) {
    lua_pushinteger(L, SDL_GetWindowID(requireWindow()));
    return 1;
}

int setWindowTitle(lua_State* L) {
    // The title is checked before the window is asked for, so a wrong argument is reported as such
    // even when there is no window.
    const char* title = luaL_checkstring(L, 2);
    SDL_SetWindowTitle(requireWindow(), title);
    return 0;
}

int getWindowTitle(lua_State* L) {
    LuaIntf::pushStringOrNil(L, SDL_GetWindowTitle(requireWindow()));
    return 1;
}

// Window positions and sizes: two integers, arguments 2 and 3 or two results.
template <void (*Set)(SDL_Window*, int, int)>
int setWindowPair(lua_State* L) {
    const int first = LuaIntf::checkInt(L, 2);
    const int second = LuaIntf::checkInt(L, 3);
    Set(requireWindow(), first, second);
    return 0;
}

// Both numbers start at 0, so the script gets defined values even if the SDL getter leaves them
// untouched.
template <void (*Get)(SDL_Window*, int*, int*)>
int getWindowPair(lua_State* L) {
    int first = 0, second = 0;
    Get(requireWindow(), &first, &second);
    lua_pushinteger(L, first);
    lua_pushinteger(L, second);
    return 2;
}

int setWindowBordered(lua_State* L) {
    // Lua truth applies: a missing argument or nil removes the border, while the number 0 counts
    // as true and keeps it.
    SDL_SetWindowBordered(requireWindow(), lua_toboolean(L, 2) ? SDL_TRUE : SDL_FALSE);
    return 0;
}

template <void (*Call)(SDL_Window*)>
int windowCall(lua_State*) {
    Call(requireWindow());
    return 0;
}

int setWindowFullscreen(lua_State* L) {
    const lua_Integer flags = luaL_checkinteger(L, 2);
    // The check comes before the cast to 32 bits: 4294967296 would otherwise wrap to 0, which asks
    // SDL for windowed mode, and a negative number would turn into a large set of flags.
    luaL_argcheck(L, flags >= 0 && flags <= lua_Integer(UINT32_MAX), 2, "out of range");
    // The script receives SDL's own code, 0 for success and negative for failure, so in Lua both
    // count as true and must be compared with 0.
    lua_pushinteger(L, SDL_SetWindowFullscreen(requireWindow(), uint32_t(flags)));
    return 1;
}

int setWindowBrightness(lua_State* L) {
    const auto brightness = float(luaL_checknumber(L, 2));
    SDL_SetWindowBrightness(requireWindow(), brightness);
    return 0;
}

int getWindowBrightness(lua_State* L) {
    lua_pushnumber(L, SDL_GetWindowBrightness(requireWindow()));
    return 1;
}

int setWindowOpacity(lua_State* L) {
    const auto opacity = float(luaL_checknumber(L, 2));
    SDL_SetWindowOpacity(requireWindow(), opacity);
    return 0;
}

int getWindowOpacity(lua_State* L) {
    float opacity = 0;
    // No result on failure, so that a script does not take the initial 0 for a fully transparent
    // window.
    if (SDL_GetWindowOpacity(requireWindow(), &opacity) != 0)
        return 0;
    lua_pushnumber(L, opacity);
    return 1;
}

// --- system and screen saver

int isScreenSaverEnabled(lua_State* L) {
    lua_pushboolean(L, SDL_IsScreenSaverEnabled() == SDL_TRUE);
    return 1;
}

int enableScreenSaver(lua_State*) {
    SDL_EnableScreenSaver();
    return 0;
}

int disableScreenSaver(lua_State*) {
    SDL_DisableScreenSaver();
    return 0;
}

int getPlatform(lua_State* L) {
    LuaIntf::pushStringOrNil(L, SDL_GetPlatform());
    return 1;
}

int getSystemRAM(lua_State* L) {
    lua_pushinteger(L, SDL_GetSystemRAM());
    return 1;
}

int getCPUCount(lua_State* L) {
    lua_pushinteger(L, SDL_GetCPUCount());
    return 1;
}

// --- message boxes and raw input

// The description is argument 1; a field that is wrong, in the description
// or in one of its buttons, is reported as that argument's error.
constexpr int kDescription = 1;

// Raises the error against the description argument even when the field belongs to a button. The
// throw after it is there for the noreturn promise, since luaL_argerror is declared as returning
// int.
[[noreturn]] void fieldError(lua_State* L, const char* name, const char* what) {
    const std::string message = std::string("field '") + name + "' must be " + what;
    luaL_argerror(L, kDescription, message.c_str());
    throw std::logic_error("unreachable");  // luaL_argerror does not return
}

// A text field of the table at `table`: strings and numbers; anything else
// (a missing field included) is an argument error naming the field.
std::string requiredField(lua_State* L, int table, const char* name) {
    lua_getfield(L, table, name);
    if (!lua_isstring(L, -1))
        fieldError(L, name, "a string");
    // The text is copied before the pop, as Lua guarantees the pointer only while the value is on
    // the stack. A number is converted in its stack slot, so the script's table keeps the number.
    std::string text = lua_tostring(L, -1);
    lua_pop(L, 1);
    return text;
}

// Only nil counts as missing and gives an empty text; false or a table is an error, as in
// requiredField.
std::string optionalField(lua_State* L, int table, const char* name) {
    lua_getfield(L, table, name);
    std::string text;
    if (!lua_isnil(L, -1)) {
        if (!lua_isstring(L, -1))
            fieldError(L, name, "a string");
        text = lua_tostring(L, -1);
    }
    lua_pop(L, 1);
    return text;
}

// Reads the whole description first, so a wrong field raises its error before a box appears. texts
// and buttons grow in step, one element each per button, and are joined by index afterwards.
int showMessageBox(lua_State* L) {
    luaL_checktype(L, kDescription, LUA_TTABLE);
    const uint32_t flags = messageBoxKindFlags(optionalField(L, kDescription, "flags"));
    const std::string title = requiredField(L, kDescription, "title");
    const std::string message = requiredField(L, kDescription, "message");

    // The texts live here until the box has closed.
    std::vector<std::string> texts;
    std::vector<SDL_MessageBoxButtonData> buttons;
    if (lua_getfield(L, kDescription, "buttons") == LUA_TTABLE) {
        const int list = lua_gettop(L);
        // The list ends at the first element that is not a table: with entries at 1, 2 and 4, only
        // the first two become buttons. The raw read ignores metamethods on the list.
        for (lua_Integer i = 1; lua_rawgeti(L, list, i) == LUA_TTABLE; ++i) {
            // An absolute index, because the field reads below push values and would shift a
            // relative one.
            const int button = lua_gettop(L);
            SDL_MessageBoxButtonData data{};
            data.flags = messageBoxButtonFlags(optionalField(L, button, "flags"));
            lua_getfield(L, button, "buttonid");
            if (!lua_isnil(L, -1)) {
                int isInteger = 0;
                const lua_Integer id = lua_tointegerx(L, -1, &isInteger);
                // Integral floats and numeric strings pass, so 3.0 and "3" both give 3, while 2.5
                // is refused. The range check keeps the cast to int from changing the id. A button
                // without the field keeps id 0.
                if (!isInteger || id < INT_MIN || id > INT_MAX)
                    fieldError(L, "buttonid", "an integer");
                data.buttonid = int(id);
            }
            lua_pop(L, 1);
            texts.push_back(optionalField(L, button, "text"));
            buttons.push_back(data);
            lua_pop(L, 1);
        }
        // Drops the value that ended the loop, which the loop condition left on the stack.
        lua_settop(L, list);
    }
    // The pointers are taken only now that texts has stopped growing: a push_back may move the
    // strings, and c_str pointers taken earlier would then dangle.
    for (size_t i = 0; i < buttons.size(); ++i)
        buttons[i].text = texts[i].c_str();

    SDL_MessageBoxData box{};
    box.flags = flags;
    // May be null before the engine has a window; SDL then shows the box without a parent.
    box.window = engineWindow();
    box.title = title.c_str();
    box.message = message.c_str();
    box.numbuttons = int(buttons.size());
    box.buttons = buttons.empty() ? nullptr : buttons.data();
    int pressed = 0;
    if (SDL_ShowMessageBox(&box, &pressed) != 0)
        return 0;
    // This is the buttonid of the pressed button, not its position: with ids 10 and 20, pressing
    // the second gives 20.
    lua_pushinteger(L, pressed);
    return 1;
}

// Here the kind is a required argument, though an unknown text still means information. The result
// is true once the box was shown, or nothing if SDL failed.
int showSimpleMessageBox(lua_State* L) {
    const uint32_t flags = messageBoxKindFlags(luaL_checkstring(L, 1));
    const char* title = luaL_checkstring(L, 2);
    const char* message = luaL_checkstring(L, 3);
    if (SDL_ShowSimpleMessageBox(flags, title, message, engineWindow()) != 0)
        return 0;
    lua_pushboolean(L, 1);
    return 1;
}

int getRawTouchPosition(lua_State* L) {
    // Before the engine is up nothing has been recorded and no input API is
    // running, whatever the switches' defaults say.
    static const engine::platform::RawPointerState kNothingYet;
    // Read once and used for both the switches and the pointer state, so an engine that is not up
    // yet yields false switches together with the empty state.
    const bool running = engine::platform::isInitialized();
    const engine::platform::RawPointerState& pointer = running ? engine::platform::getRawPointerState() : kNothingYet;
    lua_createtable(L, 0, 6);
    lua_pushboolean(L, running && engine::platform::isMouseApi());
    lua_setfield(L, -2, "mouse_api");
    lua_pushboolean(L, running && engine::platform::isTouchApi());
    lua_setfield(L, -2, "touch_api");
    lua_pushinteger(L, pointer.mouseX);
    lua_setfield(L, -2, "mouse_x");
    lua_pushinteger(L, pointer.mouseY);
    lua_setfield(L, -2, "mouse_y");

    lua_createtable(L, int(pointer.mouseButtons.size()), 0);
    for (size_t i = 0; i < pointer.mouseButtons.size(); ++i) {
        lua_pushboolean(L, pointer.mouseButtons[i]);
        // Lua arrays start at 1, so the button at index 0 is stored at mouse_btn[1].
        lua_rawseti(L, -2, lua_Integer(i) + 1);
    }
    lua_setfield(L, -2, "mouse_btn");

    // By touch device id, then finger id.
    lua_createtable(L, int(pointer.touches.size()), 0);
    lua_Integer i = 0;
    for (const auto& [key, touch] : pointer.touches) {
        lua_createtable(L, 0, 6);
        lua_pushinteger(L, lua_Integer(key.first));
        lua_setfield(L, -2, "touchId");
        lua_pushinteger(L, lua_Integer(key.second));
        lua_setfield(L, -2, "fingerId");
        lua_pushnumber(L, touch.x);
        lua_setfield(L, -2, "x");
        lua_pushnumber(L, touch.y);
        lua_setfield(L, -2, "y");
        lua_pushnumber(L, touch.pressure);
        lua_setfield(L, -2, "pressure");
        lua_pushboolean(L, touch.down);
        lua_setfield(L, -2, "down");
        // Pops the finished touch record into the list. The counter is raised first, so the
        // entries run from 1 without gaps, whatever the device and finger ids are.
        lua_rawseti(L, -2, ++i);
    }
    lua_setfield(L, -2, "touch");
    return 1;
}

// The size is in pixels and can exceed that of getWindowSize on a high-DPI display, so it is the
// one to use for a GL viewport.
int getDrawableSize(lua_State* L) {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(requireWindow(), &w, &h);
    lua_pushinteger(L, w);
    lua_pushinteger(L, h);
    return 2;
}

// Holds a plain function pointer, so the tables below can be constexpr; a lambda with captures
// would not fit.
struct Entry {
    const char* name;
    lua_CFunction function;
};

// In the order scripts have always found them in the module.
constexpr Entry kMainThreadEntries[] = {
    {"getCurrentVideoDriver", &mainThreadOnly<getCurrentVideoDriver>},
    {"getNumVideoDisplays", &mainThreadOnly<getNumVideoDisplays>},
    {"getDisplayName", &mainThreadOnly<getDisplayName>},
    {"getDisplayBounds", &mainThreadOnly<displayRect<SDL_GetDisplayBounds>>},
    {"getDisplayDPI", &mainThreadOnly<getDisplayDPI>},
    {"getSafeArea", &mainThreadOnly<getSafeArea>},
    {"getDisplayUsableBounds", &mainThreadOnly<displayRect<SDL_GetDisplayUsableBounds>>},
    {"getNumDisplayModes", &mainThreadOnly<getNumDisplayModes>},
    {"getDisplayMode", &mainThreadOnly<getDisplayMode>},
    {"getDesktopDisplayMode", &mainThreadOnly<displayMode<SDL_GetDesktopDisplayMode>>},
    {"getCurrentDisplayMode", &mainThreadOnly<displayMode<SDL_GetCurrentDisplayMode>>},
    {"getWindowDisplayIndex", &mainThreadOnly<getWindowDisplayIndex>},
    {"getWindowID", &mainThreadOnly<getWindowID>},
    {"setWindowTitle", &mainThreadOnly<setWindowTitle>},
    {"getWindowTitle", &mainThreadOnly<getWindowTitle>},
    {"setWindowPosition", &mainThreadOnly<setWindowPair<SDL_SetWindowPosition>>},
    {"getWindowPosition", &mainThreadOnly<getWindowPair<SDL_GetWindowPosition>>},
    {"setWindowSize", &mainThreadOnly<setWindowPair<SDL_SetWindowSize>>},
    {"getWindowSize", &mainThreadOnly<getWindowPair<SDL_GetWindowSize>>},
    {"setWindowBordered", &mainThreadOnly<setWindowBordered>},
    {"showWindow", &mainThreadOnly<windowCall<SDL_ShowWindow>>},
    {"hideWindow", &mainThreadOnly<windowCall<SDL_HideWindow>>},
    {"raiseWindow", &mainThreadOnly<windowCall<SDL_RaiseWindow>>},
    {"maximizeWindow", &mainThreadOnly<windowCall<SDL_MaximizeWindow>>},
    {"minimizeWindow", &mainThreadOnly<windowCall<SDL_MinimizeWindow>>},
    {"restoreWindow", &mainThreadOnly<windowCall<SDL_RestoreWindow>>},
    {"setWindowFullscreen", &mainThreadOnly<setWindowFullscreen>},
    {"setWindowBrightness", &mainThreadOnly<setWindowBrightness>},
    {"getWindowBrightness", &mainThreadOnly<getWindowBrightness>},
    {"setWindowOpacity", &mainThreadOnly<setWindowOpacity>},
    {"getWindowOpacity", &mainThreadOnly<getWindowOpacity>},
    {"isScreenSaverEnabled", &mainThreadOnly<isScreenSaverEnabled>},
    {"enableScreenSaver", &mainThreadOnly<enableScreenSaver>},
    {"disableScreenSaver", &mainThreadOnly<disableScreenSaver>},
};

// Safe on any thread: no video state involved.
constexpr Entry kAnyThreadEntries[] = {
    {"getPlatform", &getPlatform},
    {"getSystemRAM", &getSystemRAM},
    {"getCPUCount", &getCPUCount},
};

// Kept apart from the first table so that these names are added after the any-thread ones; they
// too are bound only in the main-thread world.
constexpr Entry kMessageEntries[] = {
    {"showMessageBox", &mainThreadOnly<showMessageBox>},
    {"showSimpleMessageBox", &mainThreadOnly<showSimpleMessageBox>},
    {"getRawTouchPosition", &mainThreadOnly<getRawTouchPosition>},
};

// N is deduced from the array, so a new row in a table is bound without a count to update.
template <size_t N>
void addEntries(const LuaIntf::LuaRef& module, const Entry (&entries)[N]) {
    for (const Entry& entry : entries)
        module.rawsetFunction(entry.name, entry.function);
}

}  // namespace

// Both modules are bound in every world, so oxy.sdl.gl can be indexed in a script thread too;
// there it gets no function from here, and sdl gets only the three any-thread ones.
void installOxySdl(luaUnit::LuaContext&, const LuaIntf::LuaRef& oxy, bool mainThreadWorld) {
    LuaIntf::LuaRef sdl = luaUnit::bindModule(oxy, "sdl");
    if (mainThreadWorld)
        addEntries(sdl, kMainThreadEntries);
    addEntries(sdl, kAnyThreadEntries);
    if (mainThreadWorld)
        addEntries(sdl, kMessageEntries);
    LuaIntf::LuaRef gl = luaUnit::bindModule(sdl, "gl");
    if (mainThreadWorld)
        gl.rawsetFunction("getDrawableSize", &mainThreadOnly<getDrawableSize>);
}

}  // namespace lua::core
