#pragma once
// oxy.flat_memory in every script world (the main world and the script
// threads'): Storage opens a named, process-wide image and lays typed values
// out in it; Value, ValueMap, ValueArray, ValueQueue and ValueLogList are
// the classes of those values.
//
//   local s = oxy.flat_memory.Storage("game")
//   local m = s:create_Map()
//   m.credits = s:create("uint32")
//   m.name = s:create_String(16)
//   s:load()
//   s:on_unlock(function() s:save() end)
//   s:LOCK(function() m.credits = m.credits + 1 end)  -- saves once, at the end
//
// Lock order: LOCK holds the image lock while its function runs, and that
// function may take the shared structures' store lock (oxy.share.lock);
// the other way round (LOCK inside oxy.share.lock) is not allowed.
#include "data/flat/container_values.h"
#include "data/flat/item_root.h"
#include "data/flat/ring_values.h"
#include "lua/kit/lua_kit.h"
#include "lua/world/base_lua_class.h"

namespace lua::flat {

// The object behind a Lua Storage: a root on the image and this Storage's
// own unlock callback.
struct FlatStorage {
    std::shared_ptr<flat_memory::ItemRoot> root;
    LuaIntf::LuaRef onUnlock;
};

// The class members of each Lua class, in the module being built.
void bindStorage(LuaIntf::Module& module);
void bindMapAndArray(LuaIntf::Module& module);
void bindRings(LuaIntf::Module& module);

class FlatMemoryClass : public luaUnit::BaseLuaClass {
public:
    void init() override;
};

}  // namespace lua::flat
