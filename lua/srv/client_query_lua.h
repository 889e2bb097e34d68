#pragma once
// srv.ClientQuery: a query as a script sees it, shared with the client
// (busy, isError, getError, getResult, onDone). Its state is read under the
// client's mutex; every call first runs the done calls that have reached
// the world (see client_main_lua.h).
#include "lua/world/base_lua_class.h"

namespace lua::srv {

class ClientMainClass;

class ClientQueryClass : public luaUnit::BaseLuaClass {
public:
    void init() override;

private:
    // This world's client binding, or null when the world has none.
    ClientMainClass* world();
    void enter(lua_State* L);

    ClientMainClass* _world = nullptr;
};

}  // namespace lua::srv
