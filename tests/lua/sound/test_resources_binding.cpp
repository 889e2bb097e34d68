// The world's resource collection as the resource bindings reach it, for
// the worlds of these tests.
#include "engine/res/resources.h"
#include "lua/world/lua_class_registry.h"
#include "lua/world/host_bindings.h"

namespace {

class TestResources : public luaUnit::ResourcesBinding {
public:
    void init() override {}
    void teardown() override { _collection = nullptr; }
    engine::Resources* getResources() override {
        if (!_collection)
            _collection = new engine::Resources();
        return _collection.get();
    }

private:
    engine::intrusive_ptr<engine::Resources> _collection;
};

}  // namespace

namespace sound_lua_test {

void registerTestResources(luaUnit::LuaClassRegistry& registry) {
    registry.addClass<TestResources>(luaUnit::kResourcesClassName, "", luaUnit::kMainWorldMask);
}

}  // namespace sound_lua_test
