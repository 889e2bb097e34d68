/*
 * Lets Lua scripts play the kiosk's side of a credit exchange. use() puts a fake service behind
 * the kiosk credit; the code under test then queues queries on it, and the script reads the last
 * one with sent() and settles it with answer() or fail(). These functions share g_service, so
 * use() has to come before them. The board, the services factory and the fake outlive a script,
 * which is why resetKiosk() has to undo them between tests.
 */
#include "tests/lua/sram/kiosk_test_kit.h"

#include <stdexcept>

#include "base/block_decipher.h"
#include "board/kiosk/kiosk_credit.h"
#include "board/kiosk/kiosk_service.h"
#include "board/memory/memory_board.h"
#include "board/memory/x_memory.h"
#include "lua/kit/lua_kit.h"
#include "lua/world/base_lua_class.h"
#include "tests/board/kiosk/support/fake_kiosk_service.h"

namespace sram_test {

namespace {

using kiosk_test::FakeKioskService;
using qm2::tree_var_t;

class HandOverBoard : public board::XMemoryBoard {
public:
    // Releases the hand-over on the spot and does nothing to the memory's content, so no real
    // board has to reply.
    void memEncrypt(board::XMemory& memory) override { memory.releaseHandOver(); }
};

std::shared_ptr<FakeKioskService> g_service;

FakeKioskService& service() {
    // Covers both a script that never called use() and one whose kiosk credit has queued nothing
    // yet.
    if (!g_service || g_service->queries.empty())
        throw std::logic_error("no kiosk query");
    return *g_service;
}

void use() {
    // Any earlier kiosk credit is dropped first, so that the next one is made from the factory set
    // below.
    board::KioskService::release();
    g_service = std::make_shared<FakeKioskService>();
    board::XMemory::instance().setBoard(std::make_shared<HandOverBoard>());
    // The lambda reads g_service when it is called and not when it is set. Its number source
    // returns the same value each time, which keeps runs repeatable.
    board::setKioskServicesFactory([] {
        return board::KioskServices{&board::XMemory::instance(), g_service, [] { return int32_t(0x0BEEF); },
                                    base::defaultKioskCipherParams().constants};
    });
}

// Before use() this gives 0, where sent() and answer() throw.
lua_Integer count() { return g_service ? lua_Integer(g_service->queries.size()) : 0; }

void pushValue(lua_State* L, const tree_var_t& value) {
    switch (value.kind()) {
        case tree_var_t::Kind::Boolean: lua_pushboolean(L, value.asBool()); break;
        case tree_var_t::Kind::Text: {
            const std::string text = value.asString();
            lua_pushlstring(L, text.data(), text.size());
            break;
        }
        default: lua_pushinteger(L, value.asInteger64());
    }
}

int sent(lua_State* L) {
    const tree_var_t map = FakeKioskService::parameterOf(service().last());
    lua_newtable(L);
    for (const auto& [key, value] : map.map()) {
        pushValue(L, value);
        // lua_setfield takes the value off the stack and leaves the table on top for the next
        // round. The map's keys must be texts, or std::get throws.
        lua_setfield(L, -2, std::get<std::string>(key).c_str());
    }
    return 1;
}

// answer(result [, {key = value or false}])
int answer(lua_State* L) {
    kiosk_test::FakeQuery& query = service().last();
    // The reply starts as an echo of the query, so a script names just the fields that should
    // differ.
    tree_var_t ret = FakeKioskService::echo(query, luaL_checkinteger(L, 1));
    if (lua_istable(L, 2)) {
        lua_pushnil(L);
        while (lua_next(L, 2)) {
            // Field names must be strings: luaL_checkstring would turn a number key into text in
            // place, which upsets lua_next.
            const std::string key = luaL_checkstring(L, -2);
            // With {a = false, b = true, c = 7}, a is erased, b becomes true and c the integer 7.
            // Other kinds of value raise an error unless Lua can convert them to an integer.
            if (lua_isboolean(L, -1) && !lua_toboolean(L, -1))
                ret.map().erase(key);
            else if (lua_isboolean(L, -1))
                ret[key] = tree_var_t(true);
            else
                ret[key] = tree_var_t(int64_t(luaL_checkinteger(L, -1)));
            // Drops the value but keeps the key, from which lua_next goes on.
            lua_pop(L, 1);
        }
    }
    FakeKioskService::answer(query, ret);
    return 0;
}

class KioskTestKit : public luaUnit::BaseLuaClass {
public:
    void init() override {
        LuaIntf::LuaBinding(state)
            .beginModule("kiosk_test")
            .addFunction("use", &use)
            .addFunction("count", &count)
            .addFunction("sent", &sent)
            .addFunction("answer", &answer)
            .addFunction("fail", [] { FakeKioskService::fail(service().last()); })
            .addFunction("release", [] { board::KioskService::release(); });
    }
};

}  // namespace

void registerKioskTestKit(luaUnit::LuaClassRegistry& registry) {
    registry.addClass<KioskTestKit>("KioskTestKit", "", luaUnit::kMainWorldMask);
}

void resetKiosk() {
    // The kiosk credit goes first, while the factory, board and fake it was made with are still in
    // place.
    board::KioskService::release();
    board::setKioskServicesFactory(nullptr);
    board::XMemory::instance().setBoard(nullptr);
    g_service.reset();
}

}  // namespace sram_test
