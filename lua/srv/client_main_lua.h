#pragma once
// srv, srv.Client and the global functions of one script world over the
// process-wide back-office client. The world keeps what is its own: the
// after-query functions (run after each of its query calls), the done
// functions of its queries, and the link that brings their calls to the
// world's thread (world_done_link.h). The client's per-frame step is the
// host's back-office service; a world only queues and reads.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lua/kit/lua_ref.h"
#include "lua/srv/world_done_link.h"
#include "lua/world/base_lua_class.h"

namespace vek {
class ClientMain;
class ClientQuery;
}  // namespace vek

namespace lua::srv {

class ClientMainClass : public luaUnit::BaseLuaClass {
public:
    void init() override;
    // Drops this world's after-query and done functions; the queries stay
    // queued and are still sent, other worlds' done functions stay.
    void teardown() override;

    // The process-wide client; std::runtime_error("no back-office client")
    // while the host has none.
    std::shared_ptr<vek::ClientMain> client();

    // Runs the done calls that have reached this world (queued ones of a
    // script-thread world) and forgets dropped done functions. Every srv
    // call of the world starts with it.
    void deliverArrivals(lua_State* L);

    // srv.Client:query: queues the query and runs the after-query functions.
    int query(lua_State* L);

    // Whether a done function of this world is still to run for the query
    // (a script-thread world's waits for its next srv call, after the client
    // has finished the query): the query counts as busy until then.
    bool owesDone(const vek::ClientQuery& query) const;

private:
    struct DoneFunction {
        LuaIntf::LuaRef function;
        // Its query, for owesDone; a released query matches no later one
        // made at its address.
        std::weak_ptr<vek::ClientQuery> query;
    };

    void receive(const WorldDoneLink::Arrival& arrival);
    void runDone(lua_State* L, uint64_t id, const std::shared_ptr<vek::ClientQuery>& query);
    void runAfterQueryFunctions(lua_State* L);

    std::shared_ptr<vek::ClientMain> _client;
    std::shared_ptr<WorldDoneLink> _link;
    std::map<uint64_t, DoneFunction> _doneFunctions;
    uint64_t _nextDoneId = 0;
    std::vector<LuaIntf::LuaRef> _afterQuery;
    bool _runningAfterQuery = false;
    bool _delivering = false;
};

// Writes the text to the engine log as an error line, then throws
// std::runtime_error of it (the Lua error of a bound call).
[[noreturn]] void raiseLogged(const std::string& text);

}  // namespace lua::srv
