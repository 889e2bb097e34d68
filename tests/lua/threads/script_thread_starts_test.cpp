// Starting script threads where the process has no room for more: past the
// limit of script threads, with no memory to make a thread's world, with a
// system that starts no thread, and under a cap on the address space. Each
// start that cannot be is refused with a Lua error that says why; nothing
// ends the process, and the world that asked goes on.
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "base/sealed_chunks.h"
#include "engine/core/core_state.h"
#include "lua/threads/thread_job.h"
#include "lua/threads/thread_registry.h"
#include "lua/world/lua_context.h"
#include "tests/lua/threads/thread_test_kit.h"
#include "tests/support/child_process.h"
#include "tests/support/lua_script_test.h"
#include "tests/support/manual_blocks.h"
#include "tests/support/stdout_capture.h"

namespace {

using lua::threads::ThreadJob;

using threads_test::allThreadsEnded;

// The scripts main_past_the_limit asks for, each its own: a thread whose
// script is missing is refused before the limit is asked.
constexpr int kIdleScripts = 1000;

using test_support::ChildEnd;
using test_support::inChildProcess;

// The Lua of `chunk` in a new main world, every thread it started stopped
// at the end; 0, or 1 with the error in `said`.
int runInMainWorld(const std::string& chunk, std::string& said) {
    try {
        luaUnit::testing::makeHeadlessWorld(THREADS_TEST_SCRIPTS)->runString(chunk);
        lua::threads::stopAllThreads();
        return 0;
    } catch (const std::exception& error) {
        said = error.what();
        return 1;
    }
}

// From here on the system starts no thread in this process: clone3 is
// unknown (so the C library falls back to clone) and clone with
// CLONE_THREAD is refused with EAGAIN, as when the system has no room.
bool refuseThreads() {
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_clone3, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_clone, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, CLONE_THREAD, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EAGAIN),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// The address space this process has mapped now, from /proc/self/status.
rlim_t mappedBytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmSize:", 0) == 0)
            return static_cast<rlim_t>(std::strtoull(line.c_str() + 7, nullptr, 10)) * 1024;
    return 0;
}

class ScriptThreadStarts : public testing::Test {
protected:
    static void SetUpTestSuite() {
        engine::core::markMainThread();
        threads_test::useProgramLog();
        // The scripts idle_1 … idle_N: each runs until stopped.
        idleFolder = std::filesystem::temp_directory_path() / ("idle_threads_" + std::to_string(::getpid()));
        std::filesystem::create_directories(idleFolder);
        for (int i = 1; i <= kIdleScripts; ++i)
            std::filesystem::copy_file(std::string(THREADS_TEST_SCRIPTS) + "/idle.lua",
                                       idleFolder / ("idle_" + std::to_string(i) + ".lua"),
                                       std::filesystem::copy_options::overwrite_existing);
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(idleFolder); }

    void SetUp() override { threads_test::useScriptFolder(idleFolder.string()); }

    void TearDown() override {
        lua::threads::stopAllThreads();
        EXPECT_TRUE(allThreadsEnded());
        threads_test::failWorldsMade(0);
        threads_test::useScriptFolder(THREADS_TEST_SCRIPTS);
    }

    static inline std::filesystem::path idleFolder;
};

TEST_F(ScriptThreadStarts, ThreadsPastTheLimitAreRefusedWithAnErrorThatNamesIt) {
    auto world = luaUnit::testing::makeHeadlessWorld(THREADS_TEST_SCRIPTS);
    world->runFile("/main_past_the_limit.lua", false);
    EXPECT_EQ(ThreadJob::running(), ThreadJob::kLimit);
    // Stopped, they make room again.
    lua::threads::stopAllThreads();
    ASSERT_TRUE(allThreadsEnded());
    world->runString("oxy.os.Thread('idle_33')");
    EXPECT_EQ(ThreadJob::running(), 1);
    // The reference and the operator's page say it as it is said.
    for (const std::string& line : {test_support::pageLine("lua-api.md", "| `oxy.os.Thread` |"),
                                    test_support::pageLine("operator.md", "| memory: script threads |")})
        EXPECT_NE(line.find("\"script thread /x.lua refused: 32 script threads already run (the limit is 32)\""),
                  std::string::npos)
            << line;
}

TEST_F(ScriptThreadStarts, AThreadWhoseWorldFindsNoMemoryIsRefusedAndTheNextStarts) {
    auto world = luaUnit::testing::makeHeadlessWorld(THREADS_TEST_SCRIPTS);
    threads_test::failWorldsMade(1);
    world->runString(R"(
        expect_error(function() oxy.os.Thread("idle_1") end, "script thread /idle_1.lua refused: out of memory")
        -- Nothing of it is left: the same name starts a thread of its own.
        local job = oxy.os.Thread("idle_1")
        assert(job:send("taken"):busy())
    )");
    EXPECT_EQ(ThreadJob::running(), 1);
}

TEST_F(ScriptThreadStarts, AThreadTheSystemDoesNotStartIsRefusedAndTheWorldGoesOn) {
    const ChildEnd end = inChildProcess([](std::string& said) {
        if (!refuseThreads()) {
            said = "no filter";
            return 2;
        }
        return runInMainWorld(R"(
            for _ = 1, 3 do
                expect_error(function() oxy.os.Thread("idle_1") end,
                             "script thread /idle_1.lua refused: the system starts no thread: " ..
                             "Resource temporarily unavailable")
            end
            local board = oxy.share.get("after")
            board.went = "on"
            assert(board.went == "on")
        )",
                              said);
    });
    EXPECT_EQ(end.exitCode, 0) << end.said;
}

// As when scripts ask for threads until the system refuses: under a cap on
// the address space with room for the limit's threads (each with its stack
// and, without AddressSanitizer, the C library's 64 MiB heap for a thread)
// but far from room for a thousand, 1000 requests leave the process
// running.
TEST_F(ScriptThreadStarts, AThousandThreadsAskedForUnderACapOnTheAddressSpaceEndNothing) {
    const ChildEnd end = inChildProcess([](std::string& said) {
        // Above what is mapped now: a build with AddressSanitizer has mapped
        // its shadow memory already, and maps its heap inside it.
        const rlim_t cap = mappedBytes() + (rlim_t{3} << 30);
        const rlimit limit{cap, cap};
        if (mappedBytes() == 0 || ::setrlimit(RLIMIT_AS, &limit) != 0) {
            said = "no cap";
            return 2;
        }
        std::string chunk;
        std::ifstream script(std::string(THREADS_TEST_SCRIPTS) + "/main_past_the_limit.lua");
        chunk.assign(std::istreambuf_iterator<char>(script), std::istreambuf_iterator<char>());
        return runInMainWorld(chunk, said);
    });
    EXPECT_EQ(end.exitCode, 0) << end.said;
}

// A thread's script file of binary bytes is taken by the rule of load: a
// dump this run sealed starts, while a dump from elsewhere (Lua's own bytes,
// no seal) or a sealed dump with one byte changed, which Lua would run as
// they are, is the caller's error and nothing starts.
std::string dumpOf(const char* text, bool sealed) {
    lua_State* L = luaL_newstate();
    std::string bytes;
    if (luaL_loadstring(L, text) == LUA_OK) {
        if (sealed) {
            base::dumpSealed(L, false, &bytes);
        } else {
            lua_dump(
                L,
                [](lua_State*, const void* p, size_t size, void* out) {
                    static_cast<std::string*>(out)->append(static_cast<const char*>(p), size);
                    return 0;
                },
                &bytes, 0);
        }
    }
    lua_close(L);
    return bytes;
}

TEST_F(ScriptThreadStarts, AThreadScriptOfBinaryBytesStartsOnlyWhenThisRunSealedThem) {
    const char* const script = "oxy.share.get('binary_start').ran = true";
    std::string damaged = dumpOf(script, true);
    ASSERT_GT(damaged.size(), 40u);
    damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 0x5a);
    for (const auto& [name, bytes] : {std::pair<std::string, std::string>{"foreign", dumpOf(script, false)},
                                      {"damaged", damaged},
                                      {"sealed", dumpOf(script, true)}}) {
        std::ofstream file(idleFolder / (name + ".lua"), std::ios::binary);
        file << bytes;
    }
    auto world = luaUnit::testing::makeHeadlessWorld(THREADS_TEST_SCRIPTS);
    world->runString(std::string("local refusal = [[") + base::kUnsealedChunk + "]]" + R"(
        expect_error(function() oxy.os.Thread("foreign") end, "script thread /foreign.lua refused: " .. refusal)
        expect_error(function() oxy.os.Thread("damaged") end, "script thread /damaged.lua refused: " .. refusal)
        oxy.os.Thread("sealed")
        require("wait")(function() return oxy.share.get("binary_start").ran end, "the sealed script's run")
    )");
}

}  // namespace
