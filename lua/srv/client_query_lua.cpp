/*
 * Binds the methods of srv.ClientQuery to queries shared with the back-office client. Each bound
 * call fetches its query, lets the world run the done calls that have arrived, and only then goes
 * on, so the effects of those functions are in place before a state is reported. The state getters
 * work on one copy taken under the client's mutex, and build their Lua values after that mutex is
 * released.
 */
#include "lua/srv/client_query_lua.h"

#include <lua.hpp>

#include <memory>
#include <mutex>
#include <string>

#include "lua/kit/lua_kit.h"
#include "lua/script/lua_serializer.h"
#include "lua/srv/client_main_lua.h"
#include "lua/world/lua_context.h"
#include "net/backoffice/client_main.h"

namespace lua::srv {
namespace {

// The query's fields as they stand, copied under the client's mutex.
struct QueryState {
    // stateOf fills these by position, so the order here must match its return list.
    bool busy = true;
    bool error = false;
    int32_t errorCode = 0;
    std::string errorText;
    std::string data;
};

// A query whose done function this world has still to run counts as busy:
// the client has finished it, but a script that waits for it to fall must
// find the done function's work done.
QueryState stateOf(const vek::ClientQuery& query, const ClientMainClass* world) {
    // Declared before the lock, so the mutex is released before the reference that keeps its
    // client alive. With the client gone, the fields are read without locking.
    std::shared_ptr<vek::ClientMain> owner = query.owner.lock();
    std::unique_lock<std::recursive_mutex> lock;
    if (owner)
        lock = owner->lock();
    // The world is asked only once the client has finished: busy false with a done function still
    // owed gives true.
    const bool busy = query.busy || (world && world->owesDone(query));
    return {busy, query.error, query.errorCode, query.errorText, query.data};
}

}  // namespace

ClientMainClass* ClientQueryClass::world() {
    // Only a found binding is cached; after a null result the next call looks again.
    if (!_world && context)
        _world = context->findClassAs<ClientMainClass>("Client");
    return _world;
}

void ClientQueryClass::enter(lua_State* L) {
    if (ClientMainClass* main = world())
        main->deliverArrivals(L);
}

void ClientQueryClass::init() {
    LuaIntf::LuaBinding(state)
        .beginModule("srv")
        .beginClass<vek::ClientQuery>("ClientQuery")
        .addFunction("busy",
                     [this](lua_State* L) -> int {
                         const vek::ClientQuery* query = LuaIntf::getSelf<vek::ClientQuery>(L, 1);
                         enter(L);
                         lua_pushboolean(L, stateOf(*query, world()).busy);
                         return 1;
                     })
        .addFunction("isError",
                     [this](lua_State* L) -> int {
                         const vek::ClientQuery* query = LuaIntf::getSelf<vek::ClientQuery>(L, 1);
                         enter(L);
                         lua_pushboolean(L, stateOf(*query, world()).error);
                         return 1;
                     })
        .addFunction("getError",
                     [this](lua_State* L) -> int {
                         const vek::ClientQuery* query = LuaIntf::getSelf<vek::ClientQuery>(L, 1);
                         enter(L);
                         const QueryState now = stateOf(*query, world());
                         // Tests the error flag alone, so a query that is still busy without an
                         // error also raises here.
                         if (!now.error)
                             raiseLogged("no error");
                         lua_createtable(L, 0, 2);
                         lua_pushinteger(L, now.errorCode);
                         lua_setfield(L, -2, "code");
                         lua_pushlstring(L, now.errorText.data(), now.errorText.size());
                         lua_setfield(L, -2, "text");
                         return 1;
                     })
        .addFunction("getResult",
                     [this](lua_State* L) -> int {
                         const vek::ClientQuery* query = LuaIntf::getSelf<vek::ClientQuery>(L, 1);
                         enter(L);
                         const QueryState now = stateOf(*query, world());
                         // Busy is tested before error, so an unfinished query, or one whose done
                         // function is still owed, raises "no result" whatever its error flag
                         // says.
                         if (now.busy)
                             raiseLogged("no result");
                         if (now.error)
                             raiseLogged("query error");
                         // Empty data returns no values at all, which a script's assignment sees
                         // as nil.
                         if (now.data.empty())
                             return 0;
                         qm2::unserializeLuaPush(L, now.data);
                         return 1;
                     })
        .addFunction("onDone",
                     [this](lua_State* L) -> int {
                         LuaIntf::getSelf<vek::ClientQuery>(L, 1);
                         enter(L);
                         luaL_checktype(L, 2, LUA_TFUNCTION);
                         // Cuts surplus arguments, so the query stays at index 1 and the function
                         // at index 2 for the call below.
                         lua_settop(L, 2);
                         LuaIntf::callScript(L, LuaIntf::throwScriptError, LuaIntf::StackValue{2},
                                             LuaIntf::StackValue{1});
                         // Leaves the query on top as the return value, so a script can chain
                         // calls.
                         lua_settop(L, 1);
                         return 1;
                     })
        .endClass()
        .endModule();
}

}  // namespace lua::srv
