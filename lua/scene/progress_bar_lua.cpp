/*
 * Gives scripts the engine's progress bar as a class under Sprite, built by the shared sprite
 * constructor from an optional picture. Progress and direction are handed to the engine object and
 * read back from it. The direction constants carry the engine's own enum values, so scripts and
 * engine exchange the same numbers.
 */
#include "lua/scene/progress_bar_lua.h"

#include "engine/scene/actors/progress_bar.h"
#include "engine/scene/event_ids.h"
#include "lua/kit/lua_kit.h"
#include "lua/scene/sprite_lua.h"

namespace lua::scene {

// A named array at namespace scope, because a string literal cannot be a template argument; it
// names the call in the nil-picture warning.
constexpr char kProgressBarCall[] = "oxy.ProgressBar";

void ProgressBarClass::init() {
    using engine::ProgressBar;
    LuaIntf::LuaBinding(state)
        .beginModule("oxy")
        .beginExtendClass<ProgressBar, engine::Sprite>("ProgressBar")
        .addConstructor(&constructSpriteOf<engine::ProgressBar, kProgressBarCall>)
        .addConstant("DIR_0", static_cast<lua_Integer>(ProgressBar::dir_0))
        .addConstant("DIR_90", static_cast<lua_Integer>(ProgressBar::dir_90))
        .addConstant("DIR_180", static_cast<lua_Integer>(ProgressBar::dir_180))
        .addConstant("DIR_270", static_cast<lua_Integer>(ProgressBar::dir_270))
        .addConstant("DIR_RADIAL_CW", static_cast<lua_Integer>(ProgressBar::dir_radial_cw))
        .addConstant("DIR_RADIAL_CCW", static_cast<lua_Integer>(ProgressBar::dir_radial_ccw))
        // The event id for addEvent: the progress was set.
        .addConstant("CHANGED", static_cast<lua_Integer>(engine::event_ids::PROGRESS_CHANGED))
        .addChained("setProgress", [](ProgressBar* b, float progress) { b->setProgress(progress); })
        .addFunction("getProgress", [](ProgressBar* b) { return b->getProgress(); })
        .addChained("setDirection", [](ProgressBar* b, lua_Integer direction) { b->setDirection(int(direction)); })
        .addFunction("getDirection", [](ProgressBar* b) { return lua_Integer(b->getDirection()); })
        .endClass();
}

}  // namespace lua::scene
