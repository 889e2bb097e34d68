// The stop arms a watched state while it runs: a state runs with no hook
// of the stop's until a stop is asked, and the request (the operator's, or
// the state's own, made on another thread) ends a loop that is running
// already in any coroutine the state may be running in: its main one, a
// resumed one, a coroutine's close and the coroutine the host's native calls
// go to. States that start and close while stops are armed leave nothing
// behind that an arm could reach.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "base/script_stop.h"

namespace {

namespace stop = base::script_stop;

// A watched state whose chunk runs on a thread of its own; the chunk calls
// running() just before the loop that never ends.
class RunningState {
public:
    explicit RunningState(const std::function<bool()>* ownStop = nullptr) : _state(luaL_newstate()) {
        luaL_openlibs(_state);
        lua_pushlightuserdata(_state, this);
        lua_pushcclosure(_state, &RunningState::markRunning, 1);
        lua_setglobal(_state, "running");
        if (ownStop)
            stop::watchOwnStop(_state, ownStop);
        else
            stop::watch(_state);
    }
    ~RunningState() {
        if (_thread.joinable())
            _thread.join();
        lua_close(_state);
    }
    RunningState(const RunningState&) = delete;
    RunningState& operator=(const RunningState&) = delete;

    lua_State* state() const { return _state; }

    // Runs the chunk in `co` (the main coroutine when null), on the thread.
    void start(const std::string& chunk, lua_State* co = nullptr) {
        lua_State* runIn = co ? co : _state;
        _thread = std::thread([this, chunk, runIn] {
            std::string error;
            if (luaL_loadstring(runIn, chunk.c_str()) != LUA_OK || lua_pcall(runIn, 0, 0, 0) != LUA_OK)
                error = lua_tostring(runIn, -1);
            std::lock_guard<std::mutex> lock(_mutex);
            _error = error;
            _ended = true;
            _changed.notify_all();
        });
    }

    void awaitRunning() {
        std::unique_lock<std::mutex> lock(_mutex);
        _changed.wait(lock, [this] { return _running || _ended; });
    }

    // The chunk's error once it has ended. A loop that the stop does not end
    // outlasts the bound by far: the process cannot go on beside it.
    std::string awaitEnd() {
        std::unique_lock<std::mutex> lock(_mutex);
        if (!_changed.wait_for(lock, std::chrono::seconds(60), [this] { return _ended; })) {
            std::fprintf(stderr, "the stop did not end the running loop\n");
            std::abort();
        }
        return _error;
    }

private:
    static int markRunning(lua_State* L) {
        auto* self = static_cast<RunningState*>(lua_touserdata(L, lua_upvalueindex(1)));
        std::lock_guard<std::mutex> lock(self->_mutex);
        self->_running = true;
        self->_changed.notify_all();
        return 0;
    }

    lua_State* _state;
    std::thread _thread;
    std::mutex _mutex;
    std::condition_variable _changed;
    bool _running = false;
    bool _ended = false;
    std::string _error;
};

class ScriptStopArm : public testing::Test {
protected:
    void SetUp() override { stop::clear(); }
    void TearDown() override { stop::clear(); }
};

TEST_F(ScriptStopArm, AWatchedStateRunsWithoutAHookUntilAStopIsAsked) {
    RunningState watched;
    lua_State* L = watched.state();
    EXPECT_TRUE(stop::isWatching(L));
    ASSERT_EQ(luaL_dostring(L, R"(
        kept = coroutine.create(function() coroutine.yield() end)
        coroutine.resume(kept)
        local n = 0
        for i = 1, 100000 do n = n + i end
        for i = 1, 10 do coroutine.wrap(function() n = n + 1 end)() end
    )"),
              LUA_OK)
        << lua_tostring(L, -1);
    EXPECT_EQ(lua_gethook(L), nullptr);
    lua_getglobal(L, "kept");
    lua_State* kept = lua_tothread(L, -1);
    EXPECT_EQ(lua_gethook(kept), nullptr);
    lua_settop(L, 0);
    ASSERT_TRUE(stop::request());
    EXPECT_NE(lua_gethook(L), nullptr);
}

// Where the loop runs when the request comes, and which stop asks.
struct Running {
    const char* name;
    const char* chunk;
    bool ownStop;
};

void PrintTo(const Running& running, std::ostream* out) { *out << running.name; }

class ScriptStopWhileRunning : public ScriptStopArm, public testing::WithParamInterface<Running> {};

TEST_P(ScriptStopWhileRunning, TheRequestEndsTheLoopThatRunsAlready) {
    std::atomic<bool> ownStopAsked{false};
    const std::function<bool()> ownStop = [&ownStopAsked] { return ownStopAsked.load(); };
    RunningState running(GetParam().ownStop ? &ownStop : nullptr);
    running.start(GetParam().chunk);
    running.awaitRunning();
    if (GetParam().ownStop) {
        ownStopAsked = true;
        stop::armOwnStop(&ownStop);
    } else {
        ASSERT_TRUE(stop::request());
    }
    const std::string error = running.awaitEnd();
    EXPECT_NE(error.find(GetParam().ownStop ? stop::kOwnStopMessage : stop::kStopMessage), std::string::npos)
        << error;
}

INSTANTIATE_TEST_SUITE_P(
    Loops, ScriptStopWhileRunning,
    testing::Values(
        Running{"Main", "running() while true do end", false},
        Running{"MainCatchingEveryError", "running() while true do pcall(function() while true do end end) end",
                false},
        Running{"Wrapped", "coroutine.wrap(function() running() while true do end end)()", false},
        Running{"ResumedThenTheResumer",
                "coroutine.resume(coroutine.create(function() running() while true do end end)) while true do end",
                false},
        Running{"NestedCoroutines",
                "coroutine.wrap(function() coroutine.wrap(function() running() while true do end end)() end)()",
                false},
        Running{"NewCoroutinesInALoopThatCatchesEveryError",
                "running() while true do pcall(coroutine.wrap(function() while true do end end)) end", false},
        Running{"SuspendedBeforeResumedAfter",
                "local co = coroutine.wrap(function() coroutine.yield() while true do end end) co() "
                "running() while true do pcall(co) end",
                false},
        Running{"ACoroutinesClose",
                "local co = coroutine.create(function()\n"
                "  local closing <close> = setmetatable({}, {__close = function() running() while true do end end})\n"
                "  coroutine.yield()\n"
                "end)\n"
                "coroutine.resume(co) coroutine.close(co) while true do end",
                false},
        Running{"OwnStopInMain", "running() while true do pcall(function() while true do end end) end", true},
        Running{"OwnStopInACoroutine", "coroutine.wrap(function() running() while true do end end)()", true}),
    [](const testing::TestParamInfo<Running>& info) { return std::string(info.param.name); });

// A native call that runs in the coroutine chosen for the host's calls.
TEST_F(ScriptStopArm, TheRequestEndsALoopInTheCoroutineOfTheHostsCalls) {
    RunningState running;
    lua_State* L = running.state();
    lua_State* co = lua_newthread(L);
    lua_setglobal(L, "chosen");
    stop::setCallCoroutine(L, co);
    running.start("running() while true do end", co);
    running.awaitRunning();
    ASSERT_TRUE(stop::request());
    const std::string error = running.awaitEnd();
    EXPECT_NE(error.find(stop::kStopMessage), std::string::npos) << error;
    stop::setCallCoroutine(L, nullptr);
}

// States that start, resume coroutines and close on threads of their own
// while stops are requested and armed over and over: no arm reaches a state
// or coroutine that is gone (the sanitizers' builds see one that does).
TEST_F(ScriptStopArm, StatesThatStartAndCloseBesideTheArmsLeaveNothingBehind) {
    constexpr int kThreads = 4;
    constexpr int kStates = 60;
    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&finished] {
            for (int i = 0; i < kStates; ++i) {
                lua_State* L = luaL_newstate();
                luaL_openlibs(L);
                stop::watch(L);
                // Ended by an armed stop or run to its end: either is fine.
                luaL_dostring(L,
                              "for i = 1, 10 do\n"
                              "  local co = coroutine.wrap(function() for j = 1, 100 do coroutine.yield(j) end end)\n"
                              "  for j = 1, 100 do co() end\n"
                              "  collectgarbage('step')\n"
                              "end");
                lua_close(L);
            }
            ++finished;
        });
    }
    int requests = 0;
    while (finished.load() < kThreads) {
        stop::request();
        ++requests;
        stop::clear();
        std::this_thread::yield();
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_GT(requests, 0);
}

}  // namespace
