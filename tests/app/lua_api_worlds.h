#pragma once
// The script worlds as the host makes them, for the tests that walk their
// names: the main world on the main thread with its globals, a script
// thread's world on a thread of its own.
#include <map>
#include <stdexcept>
#include <string>
#include <thread>

#include "app/all_bindings.h"
#include "engine/core/core_state.h"
#include "lua/core/world_memory.h"
#include "lua/world/lua_class_registry.h"
#include "lua/world/lua_context.h"
#include "lua_api_names.h"

namespace lua_api_check {

class HostWorlds {
public:
    HostWorlds() {
        engine::core::markMainThread();
        host::registerAllBindings(registry);
    }

    std::map<std::string, ReachedName> mainWorldNames(const std::map<std::string, ReachedName>& plain) {
        luaUnit::LuaContext world(true);
        world.init(luaUnit::kMainWorldMask, registry);
        lua_pushboolean(world.state(), false);
        lua_setglobal(world.state(), "REAL_MODE");
        lua::core::installWorldMemory(world.state(), "");
        return hostNames(world.state(), plain);
    }

    std::map<std::string, ReachedName> threadWorldNames(const std::map<std::string, ReachedName>& plain) {
        std::map<std::string, ReachedName> names;
        std::string failure;
        std::thread thread([&] {
            try {
                luaUnit::LuaContext world(true);
                world.init(luaUnit::kThreadWorldMask, registry);
                lua_pushboolean(world.state(), false);
                lua_setglobal(world.state(), "REAL_MODE");
                names = hostNames(world.state(), plain);
            } catch (const std::exception& error) {
                failure = error.what();
            }
        });
        thread.join();
        if (!failure.empty())
            throw std::runtime_error(failure);
        return names;
    }

    luaUnit::LuaClassRegistry registry;
};

}  // namespace lua_api_check
