// The cost of one bound call (obj:setXY(i, 2), a method with two number
// arguments returning its object) and of pushing an engine object (with
// the down-cast walk), each beside a hand-written lua_CFunction doing the
// same work on the raw Lua C API. Compare the pairs: Raw* against Bound*.
// The counter allocs_per_call counts Lua allocations per call.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "engine/core/object.h"
#include "lua/kit/lua_binding.h"

namespace {

size_t g_allocations = 0;

void* countingAlloc(void*, void* block, size_t, size_t size) {
    if (size == 0) {
        std::free(block);
        return nullptr;
    }
    if (!block)
        ++g_allocations;
    return std::realloc(block, size);
}

class Node : public engine::Object {
public:
    void setXY(float x, float y) {
        _x = x;
        _y = y;
    }
    float sum() const { return _x + _y; }
    virtual ~Node() = default;

private:
    float _x = 0;
    float _y = 0;
};
class Leaf : public Node {};

// The hand-written forms: a userdata holding an intrusive pointer.
struct RawHolder {
    engine::intrusive_ptr<Node> node;
};

int rawGc(lua_State* L) {
    static_cast<RawHolder*>(lua_touserdata(L, 1))->~RawHolder();
    return 0;
}

// Accepts a node or a leaf, as the bound method does.
RawHolder* rawCheckNode(lua_State* L, int index) {
    if (lua_getmetatable(L, index)) {
        for (const char* name : {"RawLeaf", "RawNode"}) {
            luaL_getmetatable(L, name);
            const bool same = lua_rawequal(L, -1, -2);
            lua_pop(L, 1);
            if (same) {
                lua_pop(L, 1);
                return static_cast<RawHolder*>(lua_touserdata(L, index));
            }
        }
        lua_pop(L, 1);
    }
    luaL_typeerror(L, index, "RawNode");
    return nullptr;
}

int rawSetXY(lua_State* L) {
    auto* holder = rawCheckNode(L, 1);
    const float x = static_cast<float>(luaL_checknumber(L, 2));
    const float y = static_cast<float>(luaL_checknumber(L, 3));
    holder->node->setXY(x, y);
    lua_pushvalue(L, 1);
    return 1;
}

int rawPush(lua_State* L) {
    static engine::intrusive_ptr<Node> leaf(new Leaf);
    Node* node = leaf.get();
    // The same work as the kit: find the most derived class, then wrap.
    const char* metatable = dynamic_cast<Leaf*>(node) ? "RawLeaf" : "RawNode";
    new (lua_newuserdatauv(L, sizeof(RawHolder), 0)) RawHolder{engine::intrusive_ptr<Node>(node)};
    luaL_setmetatable(L, metatable);
    return 1;
}

lua_State* makeState() {
    lua_State* L = lua_newstate(&countingAlloc, nullptr);
    luaL_openlibs(L);
    for (const char* name : {"RawNode", "RawLeaf"}) {
        luaL_newmetatable(L, name);
        lua_pushcfunction(L, &rawGc);
        lua_setfield(L, -2, "__gc");
        lua_newtable(L);
        lua_pushcfunction(L, &rawSetXY);
        lua_setfield(L, -2, "setXY");
        lua_setfield(L, -2, "__index");
        lua_pop(L, 1);
    }
    lua_register(L, "rawNode", &rawPush);
    lua_register(L, "rawPush", &rawPush);

    static engine::intrusive_ptr<Node> leaf(new Leaf);
    LuaIntf::LuaBinding(L)
        .beginModule("kit")
        .beginClass<Node>("Node")
        .addChained("setXY", &Node::setXY)
        .addFunction("sum", &Node::sum)
        .endClass()
        .beginExtendClass<Leaf, Node>("Leaf")
        .endClass()
        .addFunction("push", []() -> Node* { return leaf.get(); })
        .endModule();
    return L;
}

// Runs `chunk` (a function of the loop count) once per benchmark iteration.
void runLoop(benchmark::State& state, const char* setup, const char* loop) {
    lua_State* L = makeState();
    if (luaL_dostring(L, setup) != LUA_OK) {
        state.SkipWithError(lua_tostring(L, -1));
        lua_close(L);
        return;
    }
    if (luaL_loadstring(L, loop) != LUA_OK || lua_pcall(L, 0, 1, 0) != LUA_OK) {
        state.SkipWithError(lua_tostring(L, -1));
        lua_close(L);
        return;
    }
    const int function = lua_gettop(L);
    constexpr int kCalls = 1000;
    lua_gc(L, LUA_GCCOLLECT);
    const size_t before = g_allocations;
    for (auto _ : state) {
        lua_pushvalue(L, function);
        lua_pushinteger(L, kCalls);
        if (lua_pcall(L, 1, 0, 0) != LUA_OK) {
            state.SkipWithError(lua_tostring(L, -1));
            break;
        }
    }
    const double calls = static_cast<double>(state.iterations()) * kCalls;
    state.SetItemsProcessed(static_cast<int64_t>(calls));
    state.counters["allocs_per_call"] = static_cast<double>(g_allocations - before) / (calls > 0 ? calls : 1);
    lua_close(L);
}

void RawMethodCall(benchmark::State& state) {
    runLoop(state, "obj = rawNode()", "return function(n) local o = obj for i = 1, n do o:setXY(i, 2) end end");
}
void BoundMethodCall(benchmark::State& state) {
    runLoop(state, "obj = kit.push()", "return function(n) local o = obj for i = 1, n do o:setXY(i, 2) end end");
}
void RawObjectPush(benchmark::State& state) {
    runLoop(state, "", "return function(n) for i = 1, n do local o = rawPush() end end");
}
void BoundObjectPush(benchmark::State& state) {
    runLoop(state, "", "return function(n) for i = 1, n do local o = kit.push() end end");
}

BENCHMARK(RawMethodCall);
BENCHMARK(BoundMethodCall);
BENCHMARK(RawObjectPush);
BENCHMARK(BoundObjectPush);

}  // namespace
