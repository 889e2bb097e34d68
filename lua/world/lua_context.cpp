#include "lua/world/lua_context.h"

#include <cstddef>
#include <stdexcept>
#include <string_view>

#include "base/sealed_chunks.h"
#include "base/script_stop.h"
#include "base/script_text.h"
#include "engine/core/log.h"
#include "lua/kit/lua_exception.h"
#include "lua/world/lua_block_arena.h"
#include "lua/world/script_error_handlers.h"

namespace luaUnit {
namespace {

// A world's steady frames reuse the blocks its collector freed instead of
// reaching the heap. Its collector is generational, as the stock interpreter
// runs Lua's: the world's own objects (every binding's classes, metatables
// and functions, made before any script runs) grow old and are left alone
// by the minor collections that a script's short-lived garbage calls for,
// where each incremental cycle, and each `collectgarbage("step")`, would
// walk all of them again.
lua_State* newState() {
    lua_State* L = newPooledLuaState();
    if (!L)
        throw LuaIntf::LuaException("can not allocate new lua state");
    lua_gc(L, LUA_GCGEN, 0, 0);
    return L;
}

// The young generation a minor collection comes after, in bytes. Lua sizes
// it as a share of the whole heap (20 %), which the world's own objects
// swell: in the game's world, some 0.9 MB of bindings before any script
// runs, a minor collection came after some 170 KB of new objects, and a
// loop making many new strings grew the string table and shrank it again
// around every collection, each time over all of its buckets, and met every
// string again out of the first-level cache. The share is set once the
// bindings are made, so that the young generation is about 90 KB: below
// that growth of the string table, and no smaller, since every minor
// collection walks again each old table a script wrote into since the last
// (a list it appends to), however large. As a script's own heap grows, the
// young generation grows with it, as it does in the stock interpreter's. A
// world smaller than 450 KB (a script thread's, some 100 KB) keeps Lua's
// share. A script's `collectgarbage("generational", minor)` sets its own.
constexpr size_t kYoungGenerationBytes = 90 * 1024;
constexpr int kLargestMinorShare = 20;  // Lua's own, percent

void sizeYoungGeneration(lua_State* L) {
    const size_t heap = static_cast<size_t>(lua_gc(L, LUA_GCCOUNT)) * 1024 + static_cast<size_t>(lua_gc(L, LUA_GCCOUNTB));
    const size_t share = heap == 0 ? kLargestMinorShare : (kYoungGenerationBytes * 100 + heap / 2) / heap;
    const int percent = share < 1 ? 1 : share > kLargestMinorShare ? kLargestMinorShare : static_cast<int>(share);
    lua_gc(L, LUA_GCGEN, percent, 0);
}

const char* modeText(ChunkMode mode) { return mode == ChunkMode::TextOnly ? "t" : "bt"; }

// Takes the error on top, puts the stack back to `top` and throws.
[[noreturn]] void throwFromState(lua_State* L, int top) {
    LuaIntf::LuaException error(L);
    lua_settop(L, top);
    throw error;
}

}  // namespace

LuaContext::LuaContext(bool openStdLibs) : LuaIntf::LuaContext(newState(), true) {
    if (openStdLibs)
        luaL_openlibs(state());
}

LuaContext::~LuaContext() {
    try {
        clearClasses();
    } catch (const std::exception& error) {
        engine::log::error(std::string("binding teardown failed: ") + error.what());
    }
    // Closing the state frees the chosen coroutine with everything else.
    _chosenCoroutine = nullptr;
    // Finalisers may still require modules or call the sleep hook, and
    // reach the bindings torn down above.
    closeState();
    _tornDown.clear();
    sleepHook = nullptr;
    pause = nullptr;
    moduleLoader = nullptr;
}

std::shared_ptr<LuaContext> LuaContext::create(bool openStdLibs, unsigned mask) {
    auto context = std::make_shared<LuaContext>(openStdLibs);
    lua_atpanic(context->state(), &panicHandler);
    context->init(mask);
    return context;
}

void LuaContext::init(unsigned mask) { init(mask, LuaClassRegistry::instance()); }

void LuaContext::init(unsigned mask, LuaClassRegistry& registry) {
    for (const CoreApiEntry& entry : registry.coreApiInOrder())
        entry.install(*this);

    const auto order = registry.ordered();
    for (const LuaClassEntry& entry : *order) {
        if ((static_cast<unsigned>(entry.mask) & mask) == 0)
            continue;
        if (!entry.factory)
            throw std::logic_error("class without factory: " + entry.name);
        std::shared_ptr<BaseLuaClass> binding = entry.factory();
        if (!binding)
            throw std::logic_error("class factory made nothing: " + entry.name);
        binding->state = state();
        binding->context = this;
        binding->mask = mask;
        binding->init();
        _classes.emplace_back(std::move(binding), entry.name);
    }
    sizeYoungGeneration(state());
}

void LuaContext::runString(const std::string& text, ChunkMode mode) {
    lua_State* L = state();
    const int top = lua_gettop(L);
    if (base::loadChunk(L, text, "", modeText(mode)) != LUA_OK) {
        engine::log::messageLine("load error 1: " + LuaIntf::LuaException::textOnTop(L));
        throwFromState(L, top);
    }
    if (lua_pcall(L, 0, 1, 0) != LUA_OK)
        throwFromState(L, top);
}

void LuaContext::runFile(const std::string& path, bool keepResult, ChunkMode mode) {
    std::string text;
    if (!moduleLoader(path, path, &text)) {
        const std::string message = "load error file: '" + path + "'";
        engine::log::error(message);
        throw std::runtime_error(message);
    }
    runChunk(path, text, keepResult, mode);
}

void LuaContext::runChunk(const std::string& path, std::string_view text, bool keepResult, ChunkMode mode) {
    lua_State* L = state();
    const int top = lua_gettop(L);
    pushScriptErrorHandler(L, this);
    const int handler = lua_gettop(L);
    const std::string_view code = base::compiledPartOf(text);
    if (base::loadChunk(L, code, path.c_str(), modeText(mode)) != LUA_OK) {
        engine::log::error("load error 1: " + LuaIntf::LuaException::textOnTop(L));
        throwFromState(L, top);
    }
    if (lua_pcall(L, 0, keepResult ? 1 : 0, handler) != LUA_OK) {
        if (!reportErrors) {
            lua_settop(L, top);
            return;
        }
        // Ended by the stop: the caller says so, no error is logged.
        if (base::script_stop::isStopError(L, -1)) {
            ScriptStopped stopped(path, LuaIntf::LuaException::textOnTop(L));
            lua_settop(L, top);
            throw stopped;
        }
        // After os.exit the failure is the stop's: the caller learns of it,
        // the log does not.
        if (!scriptEnded && !keptFailure)
            engine::log::error("lua call error: '" + path + "'");
        throwFromState(L, top);
    }
    lua_remove(L, handler);
}

BaseLuaClass* LuaContext::findClass(const std::string& name) const {
    for (const auto& [binding, bindingName] : _classes) {
        if (bindingName == name)
            return binding.get();
    }
    return nullptr;
}

void LuaContext::clearClasses() {
    // Torn down one by one from the back, so that a teardown that throws
    // leaves only the classes not yet torn down.
    while (!_classes.empty()) {
        std::shared_ptr<BaseLuaClass> binding = _classes.back().first;
        _classes.pop_back();
        _tornDown.push_back(binding);
        binding->teardown();
    }
}

}  // namespace luaUnit
