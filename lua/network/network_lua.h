#pragma once
// oxy.network in the main world: Client(name, address) and Server(name,
// address) find or make the process-wide client or server of that name and
// start it on the address; their addOnConnect, addOnDisconnect and addOnRx
// take Lua functions that the link's events call on the main thread; a
// Query is one packet sent or received, a Session one link. Clients and
// servers outlive the world: when it goes, only its handlers go with it.
//
// The module's table is shared: other libraries add to oxy.network too, so
// it is opened, never replaced.
#include <memory>
#include <vector>

#include "lua/world/base_lua_class.h"

namespace vek::int_network {
class Client;
class Server;
}  // namespace vek::int_network

namespace lua::network {

class IntClientClass : public luaUnit::BaseLuaClass {
public:
    void init() override;
    void teardown() override;

    // Where this world added a handler: its teardown finds them there, also
    // when the registry has let them go already.
    void remember(const std::shared_ptr<vek::int_network::Client>& client) { _clients.push_back(client); }
    void remember(const std::shared_ptr<vek::int_network::Server>& server) { _servers.push_back(server); }

private:
    std::vector<std::weak_ptr<vek::int_network::Client>> _clients;
    std::vector<std::weak_ptr<vek::int_network::Server>> _servers;
};

}  // namespace lua::network
