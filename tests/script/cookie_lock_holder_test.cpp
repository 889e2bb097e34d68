// Who holds the installation, as a refused start names it: each way a
// process can hold the single-instance lock (the name, the lock file, a
// descriptor of the file that a process took and then left to its child)
// names that process and what it holds; and a holder that is ending, as a
// process killed a moment ago is, is waited for and its lock taken over.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "base/vek_params.h"
#include "engine/fs/file.h"
#include "script/cookie_store.h"
#include "tests/script/cookie_home.h"
#include "tests/support/stdout_capture.h"

namespace {

using script::VekCookie;

// A process of this test that holds the installation in one way until the
// test ends it. `hold` runs in the child and writes one byte to `ready`
// once it holds; it never returns.
class Holder {
public:
    explicit Holder(const std::function<void(int ready)>& hold) {
        int ends[2];
        if (::pipe(ends) != 0)
            return;
        _pid = ::fork();
        if (_pid == 0) {
            ::close(ends[0]);
            hold(ends[1]);
            ::_exit(0);
        }
        ::close(ends[1]);
        char byte = 0;
        _ready = _pid > 0 && ::read(ends[0], &byte, 1) == 1;
        ::close(ends[0]);
    }
    ~Holder() { end(); }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;

    bool ready() const { return _ready; }
    pid_t pid() const { return _pid; }
    void end() {
        if (_pid <= 0)
            return;
        ::kill(_pid, SIGKILL);
        ::waitpid(_pid, nullptr, 0);
        _pid = -1;
    }

private:
    pid_t _pid = -1;
    bool _ready = false;
};

void sayReady(int ready) {
    const char byte = 1;
    (void)!::write(ready, &byte, 1);
}

[[noreturn]] void waitToBeKilled() {
    for (;;)
        ::pause();
}

std::string programOf(pid_t pid) {
    return std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe").string();
}

// The start-up's refusal in this process, or "" when it took the lock.
std::string refusal(VekCookie& cookie) {
    try {
        cookie.lockOrThrow();
        return "";
    } catch (const std::exception& e) {
        return e.what();
    }
}

class CookieLockHolder : public testing::Test {
protected:
    void TearDown() override { base::VekParams::setCurrent(nullptr); }

    std::string lockFile(const VekCookie& cookie) const { return home.dataFolder() + cookie.lockName(); }

    cookie_test::PinnedHome home;
};

TEST_F(CookieLockHolder, EachWayOfHoldingNamesItsProcessAndWhatItHolds) {
    VekCookie start;
    const std::string name = "the installation's name " + start.instanceName();
    const std::string file = "the lock file " + lockFile(start);
    // A process that took its lock and then left it to a child it made
    // (without a new program, so the child keeps the descriptor): the
    // child is the holder, not the taker the system's list names.
    int keeperPipe[2];
    ASSERT_EQ(::pipe(keeperPipe), 0);
    const struct Row {
        const char* what;
        std::function<void(int ready)> hold;
        const std::string& held;
        bool byChild;
    } rows[] = {
        {"the name and the file, as a terminal", [](int ready) {
             VekCookie running;
             if (running.lock())
                 sayReady(ready);
             waitToBeKilled();
         }, name, false},
        {"the name alone, as a start that writes nothing", [](int ready) {
             VekCookie running;
             if (running.lock(false))
                 sayReady(ready);
             waitToBeKilled();
         }, name, false},
        {"the file alone, as an older build", [&](int ready) {
             const int fd = ::open(lockFile(start).c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
             if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
                 sayReady(ready);
             waitToBeKilled();
         }, file, false},
        {"the file, left to a child by a taker that ended", [&](int ready) {
             const int fd = ::open(lockFile(start).c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
             if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0)
                 ::_exit(1);
             const pid_t keeper = ::fork();
             if (keeper == 0)
                 waitToBeKilled();
             (void)!::write(keeperPipe[1], &keeper, sizeof keeper);
             sayReady(ready);
             ::_exit(0);  // the taker ends; its child keeps the lock
         }, file, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Holder holder(row.hold);
        ASSERT_TRUE(holder.ready());
        pid_t named = holder.pid();
        if (row.byChild) {
            ASSERT_EQ(::read(keeperPipe[0], &named, sizeof named), static_cast<ssize_t>(sizeof named));
            holder.end();  // the taker, which has ended
        }
        VekCookie refused;
        EXPECT_EQ(refusal(refused), "The application is already running. Its process: pid " +
                                        std::to_string(named) + ", " + programOf(named) + "; it holds " + row.held +
                                        ".");
        if (row.byChild) {
            ::kill(named, SIGKILL);
            for (int i = 0; i < 500 && ::kill(named, 0) == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ::close(keeperPipe[0]);
    ::close(keeperPipe[1]);
}

// A process being killed ends its first thread before the others, and the
// lock goes only with the last: for that moment the system lists no
// descriptor under the process itself. The start names it all the same,
// waits for it, and takes the lock over with a line once it has ended; one
// that stays so past the wait is named as ending.
TEST_F(CookieLockHolder, AHolderThatIsEndingIsWaitedForAndItsLockTakenOver) {
    const struct {
        const char* what;
        int endsAfterMs;  // -1: not by itself
    } rows[] = {{"ends a moment later", 300}, {"stays ending", -1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const int endsAfterMs = row.endsAfterMs;
        Holder holder([endsAfterMs](int ready) {
            auto* running = new VekCookie;  // never released: the lock goes with the process
            if (!running->lock())
                ::_exit(1);
            const pid_t self = ::getpid();
            std::thread([self, ready, endsAfterMs] {
                // Once the first thread has ended (the process shows as a zombie).
                const std::string stat = "/proc/" + std::to_string(self) + "/stat";
                for (;;) {
                    std::ifstream in(stat);
                    std::string text;
                    std::getline(in, text);
                    const size_t close = text.rfind(')');
                    if (close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z')
                        break;
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
                sayReady(ready);
                if (endsAfterMs < 0)
                    waitToBeKilled();
                std::this_thread::sleep_for(std::chrono::milliseconds(endsAfterMs));
                ::_exit(0);
            }).detach();
            ::syscall(SYS_exit, 0);  // the first thread alone
        });
        ASSERT_TRUE(holder.ready());
        VekCookie start;
        test_support::StdoutCapture output;
        const std::string said = refusal(start);
        const std::string held = "the installation's name " + start.instanceName();
        if (row.endsAfterMs >= 0) {
            EXPECT_EQ(said, "");
            EXPECT_TRUE(start.lockHeld());
            EXPECT_TRUE(output.contains("single-instance lock: its holder was ending (pid " +
                                        std::to_string(holder.pid()) + ", which held " + held +
                                        "); taken over once it had ended"))
                << output.text();
        } else {
            EXPECT_EQ(said, "The application is already running. Its process: pid " + std::to_string(holder.pid()) +
                                " (ending); it holds " + held + ".");
            EXPECT_FALSE(start.lockHeld());
        }
    }
}

}  // namespace
