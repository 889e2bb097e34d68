// Values travel strictly serialised: a function, userdata or thread anywhere
// in a value sent is the serialiser's error and nothing is sent. What
// arrives is read back by the bounded reader, which refuses what nests too
// deeply or does not decode.
#include "lua/network/network_lua.h"

#include <lua.hpp>

#include <memory>
#include <string>

#include "lua/kit/lua_kit.h"
#include "lua/kit/raw_api.h"
#include "lua/network/lua_handler.h"
#include "lua/script/lua_serializer.h"
#include "lua/world/bind_module.h"
#include "net/terminal/client.h"
#include "net/terminal/packet.h"
#include "net/terminal/send_query.h"
#include "net/terminal/server.h"

namespace lua::network {
namespace {

using vek::int_network::Client;
using vek::int_network::SendQuery;
using vek::int_network::Server;
using vek::int_network::Session;

constexpr uint8_t kQuery = static_cast<uint8_t>(vek::int_network::PacketKind::Query);

std::string strictBytes(lua_State* L, int index) { return qm2::serializeLua(L, index, false); }

// Server(name, address): a number is a port on 127.0.0.1, a string the
// address as it is.
int makeServer(lua_State* L) {
    const std::string name(LuaIntf::checkText(L, 2));
    std::string address;
    if (lua_type(L, 3) == LUA_TNUMBER) {
        int isInteger = 0;
        const lua_Integer port = lua_tointegerx(L, 3, &isInteger);
        if (!isInteger)
            return luaL_argerror(L, 2, "a whole port number expected");
        address = "127.0.0.1:" + std::to_string(port);
    } else if (lua_type(L, 3) == LUA_TSTRING) {
        address = lua_tostring(L, 3);
    } else {
        return luaL_typeerror(L, 2, "string or number");
    }
    const std::shared_ptr<Server> server = vek::int_network::createServer(name);
    server->start(address);
    LuaIntf::pushValue(L, server);
    return 1;
}

int result(lua_State* L) {
    const SendQuery* query = LuaIntf::getSelf<const SendQuery>(L, 1);
    const std::string bytes = query->resultBytes();
    if (bytes.empty())
        return 0;
    qm2::unserializeLuaPush(L, bytes);
    return 1;
}

// error(): failed or not, and when failed why, as a second value.
int failed(lua_State* L) {
    const SendQuery* query = LuaIntf::getSelf<const SendQuery>(L, 1);
    const SendQuery::Failure why = query->failure();
    lua_pushboolean(L, why != SendQuery::Failure::None);
    if (why == SendQuery::Failure::None)
        return 1;
    lua_pushstring(L, vek::int_network::failureText(why));
    return 2;
}

// addOnConnect and its siblings: the function at argument 2 joins the list
// `member` of the client or server at argument 1, tagged with the binding.
template <class Owner, class List>
auto adder(IntClientClass* binding, List vek::int_network::SessionHandlers::*member) {
    return [binding, member](lua_State* L) -> int {
        const std::shared_ptr<Owner> owner = LuaIntf::LuaValue<std::shared_ptr<Owner>>::get(L, 1);
        if (!owner)
            return luaL_typeerror(L, 1, "object");
        LuaIntf::checkHandler(L, 2);
        (owner->handlers.*member).emplace_back(LuaHandler(binding, L, 2), binding);
        binding->remember(owner);
        return 0;
    };
}

}  // namespace

void IntClientClass::init() {
    using Handlers = vek::int_network::SessionHandlers;
    LuaIntf::LuaBinding binding(state);
    LuaIntf::Module network = binding.beginModule("oxy").beginModule("network");
    network.beginClass<Session>("Session")
        .addFunction("sendQuery", [](Session* session, lua_State* L) { return session->sendQuery(strictBytes(L, 2), kQuery, 0); })
        .endClass();
    network.beginClass<Client>("Client")
        .addConstructor([](const std::string& name, const std::string& address) {
            const std::shared_ptr<Client> client = vek::int_network::createClient(name);
            client->start(address);
            return client;
        })
        .addFunction("connected", [](const Client* client) { return client->connected(); })
        .addFunction("sendQuery", [](Client* client, lua_State* L) { return client->sendQuery(strictBytes(L, 2), kQuery, 0); })
        .addFunction("addOnConnect", adder<Client>(this, &Handlers::onConnect))
        .addFunction("addOnDisconnect", adder<Client>(this, &Handlers::onDisconnect))
        .addFunction("addOnRx", adder<Client>(this, &Handlers::onRx))
        .endClass();
    network.beginClass<SendQuery>("Query")
        .addFunction("busy", [](const SendQuery* query) { return query->busy(); })
        .addFunction("error", &failed)
        .addFunction("isQuery", [](const SendQuery* query) { return query->isQuery(); })
        .addFunction("getSession", [](const SendQuery* query) { return query->session; })
        .addFunction("result", &result)
        .addFunction("sendResult", [](SendQuery* query, lua_State* L) { return query->sendResult(strictBytes(L, 2)); })
        .endClass();
    network.beginClass<Server>("Server")
        .addConstructor(&makeServer)
        .addFunction("started", [](const Server* server) { return server->started(); })
        .addFunction("addOnConnect", adder<Server>(this, &Handlers::onConnect))
        .addFunction("addOnDisconnect", adder<Server>(this, &Handlers::onDisconnect))
        .addFunction("addOnRx", adder<Server>(this, &Handlers::onRx))
        .endClass();
}

// The clients and servers stay, with their links; this world's handlers go.
void IntClientClass::teardown() {
    for (const auto& weak : _clients)
        if (const auto client = weak.lock())
            client->handlers.removeOwnedBy(this);
    for (const auto& weak : _servers)
        if (const auto server = weak.lock())
            server->handlers.removeOwnedBy(this);
    _clients.clear();
    _servers.clear();
}

}  // namespace lua::network
