// oxy.Clock: the engine's time source for a branch of the scene. Each member
// is one engine clock operation.
#include "lua/events/clock_lua.h"

#include <cstdint>

#include "engine/scene/clock.h"
#include "lua/kit/lua_kit.h"
#include "lua/world/base_lua_class.h"

namespace lua::events {

// The constructor hands Lua an intrusive_ptr, so a clock lives on while the engine holds a
// reference to it, even after the script has dropped its own.
void ClockClass::init() {
    using namespace engine;
    LuaIntf::LuaBinding(state)
        .beginModule("oxy")
        .beginClass<Clock>("Clock")
        .addConstructor([] { return intrusive_ptr<Clock>(new Clock()); })
        .addFunction("getTime", [](const Clock* c) { return c->getTime(); })
        .addFunction("getPauseCounter", [](const Clock* c) { return c->getPauseCounter(); })
        .addFunction("getLastDT", [](const Clock* c) { return c->getLastDT(); })
        .addFunction("getLastUpdateTime", [](const Clock* c) { return c->getLastUpdateTime(); })
        .addChained("setFixedStep", [](Clock* c, float step) { c->setFixedStep(step); })
        .addFunction("getFixedStep", [](const Clock* c) { return c->getFixedStep(); })
        .addChained("setMultiplier", [](Clock* c, float m) { c->setMultiplier(m); })
        .addFunction("getMultiplier", [](const Clock* c) { return c->getMultiplier(); })
        .addChained("pause", [](Clock* c) { c->pause(); })
        .addChained("resume", [](Clock* c) { c->resume(); })
        .addChained("resetPause", [](Clock* c) { c->resetPause(); })
        .addFunction("calcDif",
                     [](const Clock* c, lua_Integer t) {
                         // Subtracting as unsigned 32-bit values keeps the difference right when
                         // the time wraps: now 5 and t 4294967290 give 11. Read as signed, a t
                         // still ahead gives a negative result: now 100 and t 150 give -50. This
                         // holds while the two times are less than 2^31 apart.
                         const uint32_t now = static_cast<uint32_t>(c->getTime());
                         return static_cast<int32_t>(now - static_cast<uint32_t>(t));
                     })
        .endClass()
        .endModule();
}

}  // namespace lua::events
