#pragma once
// What the core Lua API needs from parts of the host that sit above the
// script world's library: the window, the engine's full-screen switch and raw
// pointer record, the frame rate, the data location and the colour
// conversion of the Color binding. The host fills these once at start-up,
// before the first world is made. An empty hook falls back as noted at it;
// where no fallback can be right (no window, no full-screen switch) the
// function raises a Lua error instead of guessing.
//
// The set is replaced as a whole and read as a shared snapshot, so that a
// world on another thread never sees a half-written set and a read costs no
// copy of the hooks.
#include <lua.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/color.h"

struct SDL_Window;

namespace luaUnit {

// One entry of the engine's raw touch map, as SDL reported it.
struct RawTouchPoint {
    int64_t touchId = 0;
    int64_t fingerId = 0;
    float x = 0;  // SDL's normalised finger coordinates, uncalibrated
    float y = 0;
    float pressure = 0;
    bool down = false;
};

// The engine's raw pointer record, before any calibration or touch events.
struct RawPointerSnapshot {
    bool mouseApi = false;
    bool touchApi = false;
    int mouseX = 0;
    int mouseY = 0;
    std::vector<bool> mouseButtons;     // indexed by SDL button number from 0
    std::vector<RawTouchPoint> touches;  // by touch device id, then finger id
};

struct CoreLuaHost {
    // The engine's one window; null while none exists. Empty or null: the
    // window functions raise "no window".
    std::function<SDL_Window*()> window;
    // The engine's switch: 1 full screen, 0 windowed, -1 toggle. Empty:
    // oxy.toggleFullscreen raises "toggleFullscreen: not available".
    std::function<void(int mode)> toggleFullscreen;
    // Empty: an empty record (nothing recorded yet).
    std::function<RawPointerSnapshot()> rawPointer;
    // The engine time in milliseconds. Empty: SDL's tick counter.
    std::function<int64_t()> timeMS;
    // The frame rate last measured by the frame loop. Empty: 0.
    std::function<int()> fps;
    // The base location of the data files. Empty: the current parameter
    // store's first base location without a trailing "/", "" without a store.
    std::function<std::string()> dataUrl;
    // The engine's device name. Empty: "" (as on this platform).
    std::function<std::string()> deviceName;
    // The safe area (x, y, w, h). Empty: all 0 (as on this platform).
    std::function<std::array<float, 4>()> safeArea;
    // The colour of the Lua value at the index, as the Color binding reads
    // colours; raises a Lua error for a value that is not one. Empty:
    // defaultColorFromLua.
    std::function<engine::Color(lua_State* L, int index)> colorFromLua;
};

// Replaces the whole set; empty members keep the behaviour documented with
// each function of the API.
void setCoreLuaHost(CoreLuaHost host);
// Never null.
std::shared_ptr<const CoreLuaHost> coreLuaHost();

// The colour reading used while no Color binding has installed its own: an
// integer in the form 0xRRGGBBAA, or a value object of the engine's colour
// class. Anything else raises the Lua error "bad color".
engine::Color defaultColorFromLua(lua_State* L, int index);

}  // namespace luaUnit
