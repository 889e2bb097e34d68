// Cost of the actor class from Lua, each against the same loop on the raw
// Lua C API (a userdata with a metatable of plain C functions) as the floor:
//   - ns per actor:setX() and per actor:setPosition();
//   - ns per getParent() push, with the parent's class 1 and 3 levels below
//     oxy.Actor (the down-cast walk grows with the depth);
//   - Lua bytes allocated per frame for a scene of 1,000 actors that a Lua
//     loop moves every frame.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <cstdlib>
#include <stdexcept>

#include "engine/scene/actor.h"
#include "engine/scene/tweens_holder.h"
#include "lua/events/event_dispatcher_lua.h"
#include "lua/kit/lua_kit.h"
#include "lua/scene/actor_lua.h"
#include "tests/support/actor_class_chain.h"

namespace {

using test_support::LevelThree;

// Running total of bytes requested by the states made with countingAlloc. Frees and shrinking
// never lower it, so a reader takes the difference of two readings.
long long gLuaBytes = 0;

// Follows Lua's allocator contract: size 0 frees the block and returns null, anything else
// allocates or resizes. Growing a block from 64 to 96 bytes adds 32 to the total; shrinking it
// back adds nothing.
void* countingAlloc(void*, void* block, size_t oldSize, size_t newSize) {
    if (newSize == 0) {
        std::free(block);
        return nullptr;
    }
    // For a new block Lua passes the kind of object in oldSize, not a size, so the whole newSize
    // is counted then.
    if (!block || newSize > oldSize)
        gLuaBytes += static_cast<long long>(block ? newSize - oldSize : newSize);
    return std::realloc(block, newSize);
}

// Turns a compile or runtime error into an exception, which copies the message out of Lua's stack.
// On success the stack is emptied, so callers must keep nothing on it across a call.
void run(lua_State* L, const char* chunk) {
    if (luaL_dostring(L, chunk) != LUA_OK)
        throw std::runtime_error(lua_tostring(L, -1));
    lua_settop(L, 0);
}

// A bare state with oxy.Actor and its parents, plus three classes below it.
struct ActorWorld {
    // Classes are registered from the base down: the dispatcher first, then TweensHolder, which
    // names it as parent, then the actor class, then the bench chain. A class needs its parent
    // registered before it.
    ActorWorld() : L(lua_newstate(&countingAlloc, nullptr)) {
        luaL_openlibs(L);
        owner.state = L;
        owner.init();
        LuaIntf::LuaBinding(L)
            .beginModule("oxy")
            .beginExtendClass<engine::TweensHolder, engine::EventDispatcher>("TweensHolder")
            .endClass()
            .endModule();
        actor.state = L;
        actor.eventDispatcher = &owner;
        actor.buildClass();
        LuaIntf::LuaBinding binding(L);
        LuaIntf::Module bench = binding.beginModule("bench");
        test_support::bindActorClassChain(bench);
    }
    // Both teardowns run while the state is still open, the actor class before the dispatcher it
    // points to.
    ~ActorWorld() {
        actor.teardown();
        owner.teardown();
        lua_close(L);
    }

    lua_State* L;
    // Declared before actor, which holds a pointer to it, so it is also destroyed after it.
    lua::events::OxyEventDispatcher owner;
    lua::scene::ActorClass actor;
};

// The reference: a raw userdata holding an actor pointer and C functions.
struct RawActor {
    // The userdata owns one reference to this actor, taken in pushRaw and given back in rawGc,
    // which leaves null here.
    engine::Actor* actor;
};

// Raises a Lua error, and so does not return, when argument 1 is not a userdata with the RawActor
// metatable.
RawActor* rawSelf(lua_State* L) { return static_cast<RawActor*>(luaL_checkudata(L, 1, "RawActor")); }

// Cutting the stack to its first slot leaves the actor itself as the result, so calls can be
// chained from Lua.
int rawSetX(lua_State* L) {
    rawSelf(L)->actor->setX(static_cast<float>(luaL_checknumber(L, 2)));
    lua_settop(L, 1);
    return 1;
}
int rawSetPosition(lua_State* L) {
    rawSelf(L)->actor->setPosition(static_cast<float>(luaL_checknumber(L, 2)), static_cast<float>(luaL_checknumber(L, 3)));
    lua_settop(L, 1);
    return 1;
}
int rawGetX(lua_State* L) {
    lua_pushnumber(L, rawSelf(L)->actor->getX());
    return 1;
}
// The reference is taken before the allocation: a collection step inside it
// may release the last other holder of the actor.
void pushRaw(lua_State* L, engine::Actor* actor) {
    actor->addRef();
    auto* holder = static_cast<RawActor*>(lua_newuserdatauv(L, sizeof(RawActor), 0));
    // The pointer is stored before the metatable is set, so the finalizer cannot meet an
    // uninitialised holder.
    holder->actor = actor;
    luaL_setmetatable(L, "RawActor");
}
int rawGc(lua_State* L) {
    RawActor* holder = rawSelf(L);
    if (holder->actor)
        holder->actor->releaseRef();
    // Clearing the pointer makes a second run on the same userdata harmless: the reference is
    // released once.
    holder->actor = nullptr;
    return 0;
}
// Makes a new userdata for each call, with no cache of earlier ones, so this floor includes one
// allocation and later one finalizer per push. An actor without a parent gives nil.
int rawGetParent(lua_State* L) {
    engine::Actor* parent = rawSelf(L)->actor->getParent();
    if (parent)
        pushRaw(L, parent);
    else
        lua_pushnil(L);
    return 1;
}
// The local pointer keeps the actor alive until pushRaw has taken the userdata's own reference,
// then drops its hold on return.
int rawNew(lua_State* L) {
    engine::intrusive_ptr<engine::Actor> actor(new engine::Actor());
    pushRaw(L, actor.get());
    return 1;
}
// Returns the parent first and the child second, the order in which kGetParent assigns them to p
// and c.
int rawNewParented(lua_State* L) {
    engine::intrusive_ptr<engine::Actor> parent(new LevelThree());
    engine::intrusive_ptr<engine::Actor> child(new engine::Actor());
    parent->addChild(child);
    pushRaw(L, parent.get());
    pushRaw(L, child.get());
    return 2;
}

struct RawWorld {
    RawWorld() : L(lua_newstate(&countingAlloc, nullptr)) {
        luaL_openlibs(L);
        luaL_newmetatable(L, "RawActor");
        const luaL_Reg methods[] = {{"setX", rawSetX},           {"setPosition", rawSetPosition},
                                    {"getX", rawGetX},           {"getParent", rawGetParent},
                                    {nullptr, nullptr}};
        // Methods sit in a separate table under __index, while __gc must be in the metatable
        // itself. Lua marks an object for finalization when its metatable is set, so __gc has to
        // be there before the first actor is pushed.
        lua_newtable(L);
        luaL_setfuncs(L, methods, 0);
        lua_setfield(L, -2, "__index");
        lua_pushcfunction(L, rawGc);
        lua_setfield(L, -2, "__gc");
        // Only the stack's copy goes; the registry keeps the metatable under its name for
        // luaL_setmetatable and luaL_checkudata.
        lua_pop(L, 1);
        lua_register(L, "rawActor", rawNew);
        lua_register(L, "rawParented", rawNewParented);
    }
    ~RawWorld() { lua_close(L); }
    lua_State* L;
};

constexpr int kCallsPerRun = 1000;

// Runs `loop` (a global function taking the call count) once per iteration.
template <class World>
void timeLoop(benchmark::State& state, World& world, const char* setup) {
    // The setup chunk must define the global loop. Its actors are locals that loop captures, so
    // the timed calls reach them as upvalues without a global lookup.
    run(world.L, setup);
    lua_getglobal(world.L, "loop");
    // Takes the function off the stack into the registry, so an iteration fetches it by number
    // instead of by name.
    const int loop = luaL_ref(world.L, LUA_REGISTRYINDEX);
    for (auto _ : state) {
        lua_rawgeti(world.L, LUA_REGISTRYINDEX, loop);
        lua_pushinteger(world.L, kCallsPerRun);
        if (lua_pcall(world.L, 1, 0, 0) != LUA_OK)
            throw std::runtime_error(lua_tostring(world.L, -1));
    }
    state.SetItemsProcessed(state.iterations() * kCallsPerRun);
    // Inverting the rate gives seconds per call, in spite of the counter's name: 2,000,000 calls
    // in 0.1 s give 0.00000005, shown as 50n.
    state.counters["ns_per_call"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kCallsPerRun),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// NEW stands for the constructor, which with() fills in, so both worlds run the same Lua text.
const char* kSetX = "local a = NEW() function loop(n) for i = 1, n do a:setX(i) end end";
const char* kSetPosition = "local a = NEW() function loop(n) for i = 1, n do a:setPosition(i, 2) end end";
const char* kGetParent = "local p, c = PARENTED() function loop(n) for i = 1, n do local q = c:getParent() end end";

// Replaces the first occurrence only. A name that is missing from the chunk makes replace throw
// std::out_of_range, so a mistyped placeholder does not pass unnoticed.
std::string with(const char* chunk, const char* name, const char* replacement) {
    std::string text = chunk;
    const std::string key = name;
    const auto at = text.find(key);
    return text.replace(at, key.size(), replacement);
}

void BM_Lua_SetX(benchmark::State& state) {
    ActorWorld world;
    // The temporary string lives until the end of the whole statement, so its c_str() stays valid
    // throughout timeLoop.
    timeLoop(state, world, with(kSetX, "NEW", "oxy.Actor").c_str());
}
void BM_Raw_SetX(benchmark::State& state) {
    RawWorld world;
    timeLoop(state, world, with(kSetX, "NEW", "rawActor").c_str());
}
void BM_Lua_SetPosition(benchmark::State& state) {
    ActorWorld world;
    timeLoop(state, world, with(kSetPosition, "NEW", "oxy.Actor").c_str());
}
void BM_Raw_SetPosition(benchmark::State& state) {
    RawWorld world;
    timeLoop(state, world, with(kSetPosition, "NEW", "rawActor").c_str());
}
void BM_Lua_GetParentDepth1(benchmark::State& state) {
    ActorWorld world;
    // Defines PARENTED as a Lua global, so kGetParent runs here without any replacement.
    run(world.L, "function PARENTED() local p = bench.levelOne() local c = oxy.Actor() c:setParent(p) return p, c end");
    timeLoop(state, world, kGetParent);
}
void BM_Lua_GetParentDepth3(benchmark::State& state) {
    ActorWorld world;
    run(world.L, "function PARENTED() local p = bench.levelThree() local c = oxy.Actor() c:setParent(p) return p, c end");
    timeLoop(state, world, kGetParent);
}
void BM_Raw_GetParent(benchmark::State& state) {
    RawWorld world;
    timeLoop(state, world, with(kGetParent, "PARENTED", "rawParented").c_str());
}

// One frame: every one of 1,000 actors is read and moved from Lua.
const char* kScene = R"(
    local actors = {}
    for i = 1, 1000 do actors[i] = NEW() end
    function frame()
        for i = 1, #actors do
            local a = actors[i]
            a:setPosition(a:getX() + 1, i)
        end
    end
)";

// Runs the global frame once per iteration and reports the mean growth of gLuaBytes, that is,
// bytes requested and not bytes still in use.
template <class World>
void gcBytesPerFrame(benchmark::State& state, World& world, const std::string& setup) {
    run(world.L, setup.c_str());
    // A full collection clears the garbage of the setup, so the frames do not start with its
    // collection work pending.
    lua_gc(world.L, LUA_GCCOLLECT);
    lua_getglobal(world.L, "frame");
    const int frame = luaL_ref(world.L, LUA_REGISTRYINDEX);
    // Read after the setup, so creating the 1,000 actors is left out. A rise from 500,000 to
    // 500,320 over 10 frames reports 32.
    const long long before = gLuaBytes;
    for (auto _ : state) {
        lua_rawgeti(world.L, LUA_REGISTRYINDEX, frame);
        if (lua_pcall(world.L, 0, 0, 0) != LUA_OK)
            throw std::runtime_error(lua_tostring(world.L, -1));
    }
    state.counters["lua_bytes_per_frame"] =
        static_cast<double>(gLuaBytes - before) / static_cast<double>(state.iterations());
}

// Differs from the raw variant below only in the world and the constructor's name, so the gap
// between the two figures comes from the binding.
void BM_Lua_SceneFrameGcBytes(benchmark::State& state) {
    ActorWorld world;
    gcBytesPerFrame(state, world, with(kScene, "NEW", "oxy.Actor"));
}
void BM_Raw_SceneFrameGcBytes(benchmark::State& state) {
    RawWorld world;
    gcBytesPerFrame(state, world, with(kScene, "NEW", "rawActor"));
}

}  // namespace

// No iteration count is set, so the library picks one per benchmark; the counters divide by it and
// stay comparable.
BENCHMARK(BM_Lua_SetX);
BENCHMARK(BM_Raw_SetX);
BENCHMARK(BM_Lua_SetPosition);
BENCHMARK(BM_Raw_SetPosition);
BENCHMARK(BM_Lua_GetParentDepth1);
BENCHMARK(BM_Lua_GetParentDepth3);
BENCHMARK(BM_Raw_GetParent);
BENCHMARK(BM_Lua_SceneFrameGcBytes);
BENCHMARK(BM_Raw_SceneFrameGcBytes);
