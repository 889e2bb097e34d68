#pragma once
// What a script world's host calls every frame and on window events, on two
// binding objects of the world: the sound player (registered as
// "SoundPlayer") and the application events (registered as "AppEvents").
// Their binding classes derive from these, so that the host finds them with
// LuaContext::findClassAs without depending on the resource and event
// bindings themselves. The resource bindings reach the world's resource
// collection (registered as "Resources") the same way.
#include "lua/world/base_lua_class.h"

namespace luaUnit {

inline constexpr const char* kSoundPlayerClassName = "SoundPlayer";
inline constexpr const char* kAppEventsClassName = "AppEvents";
inline constexpr const char* kResourcesClassName = "Resources";

class SoundPlayerBinding : public BaseLuaClass {
public:
    // Advances the world's sound player by one frame.
    virtual void update() = 0;
};

class ResourcesBinding : public BaseLuaClass {
public:
    // The collection of the resources that the world's scripts made; made
    // empty on first use, never null.
    virtual engine::Resources* getResources() = 0;
};

class AppEventsBinding : public BaseLuaClass {
public:
    // Each dispatches the application event to the scripts' listeners.
    virtual void onUpdate() = 0;
    virtual void onMinimize() = 0;
    virtual void onRestore() = 0;
    virtual void onResize(int width, int height) = 0;
    virtual void onMove(int x, int y) = 0;
};

}  // namespace luaUnit
