#pragma once
// oxy.Particles, the script face of the particle emitter (an oxy.VStyleActor),
// and oxy["Particles.Particle"], the record a seeding callback reads and
// changes. Callbacks are called in the world's main Lua thread; they go quiet
// once the world is torn down, since an emitter may outlive its world.
#include <memory>
#include <string>

#include "lua/world/base_lua_class.h"

namespace lua::particles {

class ParticlesClass : public luaUnit::BaseLuaClass {
public:
    static std::string className() { return "Particles"; }
    void init() override;
    void teardown() override { _worldOpen.reset(); }

private:
    std::shared_ptr<int> _worldOpen;
};

}  // namespace lua::particles
