// sram.getTouchCalib and sram.setTouchCalib: the touch calibration kept in
// the accounting memory and handed to the engine's finger mapping.
#include <SDL2/SDL.h>


#include "engine/platform/core.h"
#include "engine/core/touch_calibration.h"
#include "lua/kit/raw_api.h"
#include "lua/sram/sram_hold.h"
#include "lua/sram/sram_lua.h"

namespace lua::sram {

namespace {

int getTouchCalib(lua_State* L) {
    const board::TouchRecord record = answerUnderLock([](board::XMemory& m) { return m.touchCalibration(); });
    lua_createtable(L, 0, 4);
    const struct {
        const char* name;
        float value;
    } bounds[] = {{"x_min", record.x_min}, {"x_max", record.x_max}, {"y_min", record.y_min}, {"y_max", record.y_max}};
    for (const auto& bound : bounds)
        LuaIntf::setField(L, bound.name, bound.value);
    return 1;
}

// The bound `name` of the table at `table`, `fallback` when absent or nil.
float boundOf(lua_State* L, int table, const char* name, float fallback) {
    lua_getfield(L, table, name);
    const float value = lua_isnil(L, -1) ? fallback : static_cast<float>(luaL_checknumber(L, -1));
    lua_pop(L, 1);
    return value;
}

// With window = true the bounds are window pixels: the window's size in
// screen coordinates, each side at least 1.
void windowScale(float& w, float& h) {
    int width = 0;
    int height = 0;
    if (SDL_Window* window = engine::platform::getWindow())
        SDL_GetWindowSize(window, &width, &height);
    w = width > 0 ? float(width) : 1.0f;
    h = height > 0 ? float(height) : 1.0f;
}

void setFromTable(lua_State* L) {
    float w = 1.0f;
    float h = 1.0f;
    lua_getfield(L, 1, "window");
    const bool inPixels = lua_toboolean(L, -1);
    lua_pop(L, 1);
    if (inPixels)
        windowScale(w, h);
    // Every bound is read before the memory is touched: a bad one changes nothing.
    board::TouchRecord record;
    record.x_min = boundOf(L, 1, "x_min", 0.0f) / w;
    record.x_max = boundOf(L, 1, "x_max", w) / w;
    record.y_min = boundOf(L, 1, "y_min", 0.0f) / h;
    record.y_max = boundOf(L, 1, "y_max", h) / h;
    lua_getfield(L, 1, "swapped");
    record.swapped = lua_toboolean(L, -1);
    lua_pop(L, 1);
    underLock(true, [&record](board::XMemory& m) { m.storeTouchCalibration(record); });
    engine::setTouchCalibration(record.swapped, record.x_min, record.x_max, record.y_min, record.y_max);
    engine::enableTouchCalibration(true);
}

int setTouchCalib(lua_State* L) {
    switch (lua_type(L, 1)) {
        case LUA_TNONE:
        case LUA_TNIL:
            engine::setTouchCalibration(false, 0.0f, 1.0f, 0.0f, 1.0f);
            engine::enableTouchCalibration(false);
            underLock(true, [](board::XMemory& m) { m.clearTouchCalibration(); });
            return 0;
        case LUA_TBOOLEAN:
            engine::enableTouchCalibration(lua_toboolean(L, 1));
            return 0;
        case LUA_TTABLE:
            setFromTable(L);
            return 0;
        default:
            return luaL_argerror(L, 1, "arg_1: table required");
    }
}

}  // namespace

void bindTouchCalibration(LuaIntf::Module& sram) {
    sram.addFunction("getTouchCalib", &getTouchCalib).addFunction("setTouchCalib", &setTouchCalib);
}

}  // namespace lua::sram
