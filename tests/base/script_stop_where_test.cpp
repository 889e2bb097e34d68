// Where a state's scripts stand while a frame does not return: asked from
// another thread, the state tells it once from its own thread with the
// traceback of the running code; a frame that returned first is told no
// more; the operator's stop that then ends the script says where too.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "base/script_stop.h"
#include "tests/support/log_capture.h"

namespace {

namespace stop = base::script_stop;
using namespace std::chrono_literals;

constexpr const char* kReason = "the frame has not returned for 3 s";

// A watched state running `chunk` (named "=game") on a thread of its own;
// the chunk calls looping() as it enters its loop.
class RunningScript {
public:
    explicit RunningScript(const std::string& chunk) : L(luaL_newstate()) {
        luaL_openlibs(L);
        stop::watch(L);
        lua_pushlightuserdata(L, &looping);
        lua_pushcclosure(
            L,
            [](lua_State* S) {
                static_cast<std::atomic<bool>*>(lua_touserdata(S, lua_upvalueindex(1)))->store(true);
                return 0;
            },
            1);
        lua_setglobal(L, "looping");
        if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "=game") != LUA_OK)
            throw std::runtime_error(lua_tostring(L, -1));
        thread = std::thread([this] {
            if (lua_pcall(L, 0, 0, 0) != LUA_OK)
                error = lua_tostring(L, -1);
        });
    }
    ~RunningScript() {
        if (thread.joinable()) {
            stop::request();
            thread.join();
        }
        lua_close(L);
    }
    // The script's error once it has ended.
    std::string join() {
        thread.join();
        return error;
    }

    lua_State* const L;
    std::atomic<bool> looping{false};
    std::thread thread;
    std::string error;
};

bool waitFor(const std::function<bool()>& done) {
    for (auto giveUp = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < giveUp;) {
        if (done())
            return true;
        std::this_thread::sleep_for(5ms);
    }
    return done();
}

class ScriptWhere : public testing::Test {
protected:
    void SetUp() override { stop::clear(); }
    void TearDown() override {
        stop::frameEnded();
        stop::clear();
    }
};

TEST_F(ScriptWhere, ALoopIsToldOnceWithItsTracebackAndTheStopSaysWhereItEndsIt) {
    const struct {
        const char* label;
        const char* chunk;
        const char* place;  // where the traceback stands
    } cases[] = {
        {"a loop in a handler",
         "local function onUpdate()\n  looping()\n  local n = 0 while true do n = n + 1 end\nend\nonUpdate()",
         "game:3: in local 'onUpdate'"},
        {"a loop that catches every error", "looping()\nwhile true do\n  pcall(function() while true do end end)\nend",
         "game:3: in function <game:3>"},
        {"a loop in a coroutine", "coroutine.wrap(function()\n  looping()\n  while true do end\nend)()",
         "game:3: in function <game:1>"},
    };
    for (const auto& c : cases) {
        test_support::LogCapture log;
        {
            RunningScript script(c.chunk);
            ASSERT_TRUE(waitFor([&] { return script.looping.load(); })) << c.label;
            stop::askWhere(script.L, kReason);
            const std::string told = std::string(kReason) + "; the script stands here:\nstack traceback:\n";
            ASSERT_TRUE(waitFor([&] { return log.contains(told); })) << c.label << "\n" << log.text();
            EXPECT_TRUE(waitFor([&] { return stop::toldWhere(script.L); })) << c.label;
            EXPECT_TRUE(log.contains(c.place)) << c.label << "\n" << log.text();
            // Once for one request, while the loop goes on.
            std::this_thread::sleep_for(50ms);
            EXPECT_EQ(log.output.count(told), 1u) << c.label;
            ASSERT_TRUE(stop::request());
            EXPECT_NE(script.join().find(stop::kStopMessage), std::string::npos) << c.label;
        }
        const std::string stopped = std::string(stop::kStopMessage) + ", where the frame stood:\nstack traceback:\n";
        EXPECT_EQ(log.output.count(stopped), 1u) << c.label << "\n" << log.text();
        EXPECT_EQ(log.output.count(c.place), 2u) << c.label << "\n" << log.text();
        stop::clear();
        stop::frameEnded();
    }
}

// What the frame that returned in time asked is not told later, when the
// state runs again; the state of another main is not asked (and is not
// taken to have told); and a stop in a frame nobody asked about says
// nothing of where.
TEST_F(ScriptWhere, OnlyTheFrameStillRunningAndTheStateAskedAreTold) {
    test_support::LogCapture log;
    lua_State* idle = luaL_newstate();
    luaL_openlibs(idle);
    stop::watch(idle);
    stop::askWhere(idle, kReason);
    stop::frameEnded();
    ASSERT_EQ(luaL_dostring(idle, "local n = 0 for i = 1, 1000 do n = n + i end"), LUA_OK);
    lua_close(idle);

    {
        RunningScript script("looping() while true do end");
        ASSERT_TRUE(waitFor([&] { return script.looping.load(); }));
        lua_State* other = luaL_newstate();
        stop::askWhere(other, kReason);
        lua_close(other);
        std::this_thread::sleep_for(50ms);
        EXPECT_FALSE(stop::toldWhere(script.L));
        ASSERT_TRUE(stop::request());
        EXPECT_NE(script.join().find(stop::kStopMessage), std::string::npos);
    }
    EXPECT_FALSE(log.contains("the script stands here")) << log.text();
    EXPECT_FALSE(log.contains("where the frame stood")) << log.text();
}

}  // namespace
