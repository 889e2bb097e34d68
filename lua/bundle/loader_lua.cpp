// oxy.loader: the main script world starts the background loading of the
// bundle's items, reads its progress and keeps a mark block id as a label of
// its current phase.
#include "lua/bundle/loader_lua.h"

#include <lua.hpp>


#include "bundle/res_async_loader.h"
#include "bundle/res_collector.h"
#include "engine/core/engine_time.h"
#include "lua/kit/raw_api.h"
#include "lua/script/lua_support.h"
#include "lua/world/base_lua_class.h"
#include "lua/world/bind_module.h"

namespace {

constexpr int kMarkBlockLimit = 125;

int getProgress(lua_State* L) {
    int32_t totalFiles = 0, totalSize = 0, loadedFiles = 0, loadedSize = 0, startTime = 0;
    bool ready = false;
    if (!bundle::ResAsyncLoader::getProgress(totalFiles, totalSize, loadedFiles, loadedSize, startTime, ready))
        return 0;
    lua_createtable(L, 0, 7);
    lua_pushinteger(L, totalFiles);
    lua_setfield(L, -2, "totalFiles");
    lua_pushinteger(L, totalSize);
    lua_setfield(L, -2, "totalSize");
    lua_pushinteger(L, loadedFiles);
    lua_setfield(L, -2, "loadedFiles");
    lua_pushinteger(L, loadedSize);
    lua_setfield(L, -2, "loadedSize");
    lua_pushboolean(L, ready);
    lua_setfield(L, -2, "loaderReady");
    // Done once every item is settled, delivered or refused for its file.
    if (!bundle::ResAsyncLoader::isBlockLoaded(-1) && totalSize != 0) {
        float percent = static_cast<float>(loadedSize) * 100.0f / static_cast<float>(totalSize);
        if (percent > 99.0f)
            percent = 99.0f;
        lua_pushnumber(L, percent);
    } else {
        lua_pushinteger(L, 100);
    }
    lua_setfield(L, -2, "progress");
    // 32-bit arithmetic, so that the engine clock's wrap does not matter.
    const auto elapsed = static_cast<int32_t>(static_cast<uint32_t>(engine::getTimeMS()) - static_cast<uint32_t>(startTime));
    lua_pushinteger(L, elapsed);
    lua_setfield(L, -2, "time");
    return 1;
}

template <int8_t Block>
int markBlock(lua_State* L) {
    bundle::ResCollector& collector = bundle::ResCollector::instance();
    lua_pushinteger(L, collector.markBlockId);
    collector.markBlockId = Block;
    return 1;
}

int getMarkBlockId(lua_State* L) {
    lua_pushinteger(L, bundle::ResCollector::instance().markBlockId);
    return 1;
}

int setMarkBlockId(lua_State* L) {
    const lua_Integer id = luaL_checkinteger(L, 1);
    luaL_argcheck(L, id >= -kMarkBlockLimit && id <= kMarkBlockLimit, 1, "wrong arg 1");
    return LuaIntf::guardedCall(L, LuaIntf::ErrorAt::CallerPosition, [id](lua_State*) {
        bundle::ResCollector::instance().markBlockId = static_cast<int8_t>(id);
        return 0;
    });
}

int start(lua_State* L) {
    return LuaIntf::guardedCall(L, LuaIntf::ErrorAt::CallerPosition, [](lua_State*) {
        bundle::ResAsyncLoader::start([] {});
        return 0;
    });
}

}  // namespace

namespace lua::bundle {

void LoaderClass::init() {
    LuaIntf::LuaRef oxy = luaUnit::bindModule(LuaIntf::LuaRef::globals(state), "oxy");
    LuaIntf::LuaRef loader = luaUnit::bindModule(oxy, "loader");
    loader.push();
    const int table = lua_gettop(state);
    const luaL_Reg functions[] = {
        {"getProgress", &getProgress},
        {"markBlockLoader", &markBlock<0>},
        {"markBlockAll", &markBlock<1>},
        {"markBlockPartial", &markBlock<2>},
        {"getMarkBlockId", &getMarkBlockId},
        {"setMarkBlockId", &setMarkBlockId},
        {"start", &start},
    };
    // Raw sets: the module table's own assignment rules refuse new names.
    for (const luaL_Reg& f : functions) {
        lua_pushstring(state, f.name);
        lua_pushcfunction(state, f.func);
        lua_rawset(state, table);
    }
    lua_pop(state, 1);
}

}  // namespace lua::bundle
