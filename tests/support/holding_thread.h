#pragma once
// A script thread's world on a thread of its own that runs a chunk until the
// test lets it go: the chunk calls the global `holding()` once it holds
// what it holds (waitUntilHolding returns then), and `released()`, true once
// release() was called, to end a loop it runs under a lock.
#include <gtest/gtest.h>

#include <atomic>
#include <initializer_list>
#include <string>
#include <thread>

#include "tests/support/test_world_bindings.h"

namespace luaUnit::testing {

class HoldingThread {
public:
    explicit HoldingThread(std::string chunk) : _chunk(std::move(chunk)) {
        _thread = std::thread([this] { run(); });
    }
    ~HoldingThread() {
        release();
        if (_thread.joinable())
            _thread.join();
    }
    HoldingThread(const HoldingThread&) = delete;
    HoldingThread& operator=(const HoldingThread&) = delete;

    void waitUntilHolding() const {
        while (!_holding && !_ended)
            std::this_thread::yield();
    }
    void release() { _released = true; }
    // The chunk's error, once it has ended ("" when it ran to its end).
    const std::string& failure() {
        release();
        if (_thread.joinable())
            _thread.join();
        return _failure;
    }

private:
    static int released(lua_State* L) {
        const auto* flag = static_cast<const std::atomic<bool>*>(lua_touserdata(L, lua_upvalueindex(1)));
        lua_pushboolean(L, flag->load());
        return 1;
    }
    static int holding(lua_State* L) {
        static_cast<std::atomic<bool>*>(lua_touserdata(L, lua_upvalueindex(1)))->store(true);
        return 0;
    }

    void run() {
        try {
            auto world = createWorld(true, kThreadWorldMask);
            lua_pushlightuserdata(world->state(), &_released);
            lua_pushcclosure(world->state(), &released, 1);
            lua_setglobal(world->state(), "released");
            lua_pushlightuserdata(world->state(), &_holding);
            lua_pushcclosure(world->state(), &holding, 1);
            lua_setglobal(world->state(), "holding");
            world->runString(_chunk);
        } catch (const std::exception& error) {
            _failure = error.what();
        }
        _ended = true;
    }

    std::string _chunk;
    std::atomic<bool> _released{false};
    std::atomic<bool> _holding{false};
    std::atomic<bool> _ended{false};
    std::string _failure;
    std::thread _thread;
};

// A chunk the world must refuse, and a part of the error it must raise.
struct RefusedChunk {
    const char* label;
    const char* chunk;
    std::string error;
};

inline void expectEachRefused(LuaContext& world, std::initializer_list<RefusedChunk> cases) {
    for (const RefusedChunk& c : cases) {
        std::string error;
        try {
            world.runString(c.chunk);
        } catch (const std::exception& raised) {
            error = raised.what();
        }
        EXPECT_NE(error.find(c.error), std::string::npos) << c.label << ": " << (error.empty() ? "not refused" : error);
    }
}

}  // namespace luaUnit::testing
