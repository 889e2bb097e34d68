#pragma once
// oxy.Resources and oxy.getResources: each main script world owns one
// collection of the resources that its scripts cause to be made (bundle
// images, masks, atlases, fonts, sounds), so that one key gives one object
// and everything made from Lua goes with the world. Scripts see the
// collection only as an opaque value.
#include <string>

#include "engine/res/resources.h"
#include "lua/world/base_lua_class.h"
#include "lua/world/host_bindings.h"

namespace luaUnit {

class OxyResources : public ResourcesBinding {
public:
    static std::string className() { return kResourcesClassName; }

    void init() override;
    // Destroys the collection, releasing what only it still holds.
    void teardown() override;
    engine::Resources* getResources() override;

private:
    engine::spResources _resources;
};

// The world's collection as a resource binding reaches it; std::logic_error
// when the world has none (a resource class registered without it).
engine::Resources& resourcesOf(BaseLuaResClass& binding);

}  // namespace luaUnit
