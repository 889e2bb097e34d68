#include "tests/lua/threads/thread_test_kit.h"

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>

#include "base/script_source.h"
#include "lua/kit/lua_kit.h"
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
                             ++g.waiting;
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
}

void shutGate() {
    std::lock_guard<std::mutex> lock(gate().mutex);
    gate().open = false;
}

void openGate() {
    std::lock_guard<std::mutex> lock(gate().mutex);
    gate().open = true;
    gate().opened.notify_all();
}

void useScriptFolder(const std::string& root) { base::ScriptSource::setCurrent(std::make_shared<FolderScriptSource>(root)); }

}  // namespace threads_test
