/*
 * Lets a test steer script threads through state shared by the whole process. One static gate
 * serves both the Lua calls bound in each world and the test's own open and shut calls, its mutex
 * guarding the flag and the count together. A separate atomic counter is drawn down as worlds run
 * their class setup, and setup throws while it is above zero. Both bindings reach a world only
 * through the registry they are added to.
 */
#include "tests/lua/threads/thread_test_kit.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <new>
#include <sstream>
#include <thread>

#include "base/logging.h"
#include "base/script_source.h"
#include "lua/kit/lua_kit.h"
#include "lua/threads/thread_job.h"
#include "lua/world/base_lua_class.h"

namespace threads_test {
namespace {

struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = true;
    int waiting = 0;
};

Gate& gate() {
    static Gate instance;
    return instance;
}

class GateClass : public luaUnit::BaseLuaClass {
public:
    void init() override {
        LuaIntf::LuaBinding(state)
            .beginModule("gate")
            .addFunction("wait",
                         [] {
                             Gate& g = gate();
                             std::unique_lock<std::mutex> lock(g.mutex);
                             // Count and flag change under one lock, so a call that finds the gate
                             // open is never seen as waiting.
                             ++g.waiting;
                             // Waiting releases the mutex, which lets the test open the gate; the
                             // predicate sends a spurious wake back to sleep.
                             g.opened.wait(lock, [&g] { return g.open; });
                             --g.waiting;
                         })
            .addFunction("waiting", [] {
                Gate& g = gate();
                std::lock_guard<std::mutex> lock(g.mutex);
                return g.waiting;
            });
    }
};

std::atomic<int> worldsToFail{0};

class WorldFaultClass : public luaUnit::BaseLuaClass {
public:
    void init() override {
        int left = worldsToFail.load();
        // A failed exchange reloads `left`, so worlds made at the same time each take a different
        // unit and the counter stops at zero.
        while (left > 0 && !worldsToFail.compare_exchange_weak(left, left - 1)) {
        }
        // `left` is the value before the decrement: with a count of 1, the first world sees 1 and
        // throws, the next sees 0 and goes on.
        if (left > 0)
            throw std::bad_alloc();
    }
};

class FolderScriptSource : public base::ScriptSource {
public:
    explicit FolderScriptSource(std::string root) : _root(std::move(root)) {}
    bool findScript(const std::string&, std::string&) override { return false; }
    bool isFlatCache() override { return false; }
    std::mutex& scriptMutex() override { return _mutex; }
    bool readFile(const std::string& name, std::string& bytes) override {
        std::ifstream file(_root + "/" + name, std::ios::binary);
        if (!file)
            return false;
        std::ostringstream text;
        text << file.rdbuf();
        bytes = text.str();
        return true;
    }

private:
    std::string _root;
    std::mutex _mutex;
};

}  // namespace

void registerThreadTestKit(luaUnit::LuaClassRegistry& registry) {
    registry.addClass<GateClass>("TestGate", "", luaUnit::kThreadWorldMask);
    registry.addClass<WorldFaultClass>("TestWorldFault", "", luaUnit::kThreadWorldMask);
}

// Replaces whatever is left of an earlier count, so 0 ends the failures.
void failWorldsMade(int count) { worldsToFail = count; }

void shutGate() {
    std::lock_guard<std::mutex> lock(gate().mutex);
    gate().open = false;
}

void openGate() {
    std::lock_guard<std::mutex> lock(gate().mutex);
    gate().open = true;
    gate().opened.notify_all();
}

bool allThreadsEnded() {
    for (int i = 0; i < 20000 && lua::threads::ThreadJob::running() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return lua::threads::ThreadJob::running() == 0;
}

void useProgramLog() {
    static const bool setUp = (base::logging::setUp(), true);
    (void)setUp;
}

void useScriptFolder(const std::string& root) { base::ScriptSource::setCurrent(std::make_shared<FolderScriptSource>(root)); }

}  // namespace threads_test
