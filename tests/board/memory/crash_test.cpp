// A child books credit in and out in a loop, file mode on a memory file
// system, while the parent kills it at random moments; after every kill the
// stored image must pass its check and hold every booking the child reported
// done, plus at most the one it was making, with meters that agree with the
// credit. MEMORY_CRASH_RUNS sets the number of kills: 1,000 by default (a
// forked sanitized process costs about 40 ms of CPU, so the case takes some
// 30 s of CPU); set it to 10000 for a longer hunt.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>

#include "board/memory/image_file.h"
#include "memory_test_kit.h"

namespace {

using namespace board;
using namespace board::layout;

// Booking n (from 1): every third pays 2 out to the hopper, the others put
// n % 11 + 1 in by coin, so the credit never runs short.
bool isPayOut(uint32_t n) { return n % 3 == 0; }
uint32_t amountOf(uint32_t n) { return isPayOut(n) ? 2 : n % 11 + 1; }

int64_t creditAfter(uint32_t bookings) {
    int64_t credit = 0;
    for (uint32_t n = 1; n <= bookings; ++n)
        credit += isPayOut(n) ? -int64_t{amountOf(n)} : amountOf(n);
    return credit;
}

uint32_t bookingsIn(XMemory& m) {
    return memory_test::admin(m, block::kCoinA + 4) + memory_test::admin(m, block::kHopperOut + 4);
}

[[noreturn]] void bookForever(const std::string& folder, int report) {
    XMemory memory;
    memory.openStorage(folder, memory_test::slotParams());
    for (uint32_t n = bookingsIn(memory) + 1;; ++n) {
        const bool done = isPayOut(n) ? memory.decCredit(amountOf(n), TCreditFrom::Hopper)
                                      : memory.incCredit(amountOf(n), TCreditFrom::CoinA);
        if (!done)
            std::_Exit(3);
        if (n % 10 == 0)
            memory.setGameData(static_cast<uint16_t>(n / 10 % 3 + 1), "g" + std::to_string(n));
        (void)!::write(report, &n, sizeof n);
    }
}

// "" or what is wrong with the stored state after `reported` bookings.
std::string checkStored(const std::string& folder, uint32_t reported, uint32_t& found) {
    XMemory m;
    std::string problem;
    if (ImageFile(folder, "accounting.img").load({m.image(), kImageSize}, problem) != ImageFile::Load::Loaded)
        return "no whole image file";
    m.checkImage();
    if (!m.isInitialised() || m.hasMemoryError())
        return "the stored image fails its check";
    m.loadFiles(folder);
    // Each start removes what earlier kills left: at most the temporary file
    // of the save this kill cut short remains.
    int temporaries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        temporaries += entry.path().filename().string().starts_with(".accounting.img.");
    if (temporaries > 1)
        return std::to_string(temporaries) + " temporary files";
    found = bookingsIn(m);
    if (found != reported && found != reported + 1)
        return "holds " + std::to_string(found) + " bookings, " + std::to_string(reported) + " were reported";
    if (m.getCredit() != creditAfter(found))
        return "credit " + std::to_string(m.getCredit()) + " after " + std::to_string(found) + " bookings";
    const LifetimeMeters meters = m.lifetimeMeters();
    if (int64_t{meters.eepromIn} - meters.eepromOut != m.getCredit() ||
        memory_test::admin(m, block::kCoinA) != meters.eepromIn ||
        memory_test::owner(m, block::kHopperOut) != meters.eepromOut)
        return "meters disagree with the credit";
    for (uint16_t slot = 1; slot <= 3; ++slot) {
        const std::string data = m.getGameData(slot);
        if (!data.empty() && (data[0] != 'g' || std::stoul(data.substr(1)) > found))
            return "slot " + std::to_string(slot) + " holds \"" + data + "\"";
    }
    return {};
}

int crashRuns() {
    const char* text = std::getenv("MEMORY_CRASH_RUNS");
    return text ? std::atoi(text) : 1000;
}

// Kills a booker `runs` times in a row on one folder; "" or what went wrong.
std::string killBookerRepeatedly(const std::string& folder, int runs, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delay(0, 300);
    uint32_t reported = 0, stored = 0;
    for (int run = 0; run < runs; ++run) {
        int pipe[2];
        if (::pipe(pipe) != 0)
            return "pipe failed";
        const pid_t child = ::fork();
        if (child < 0)
            return "fork failed";
        if (child == 0) {
            ::close(pipe[0]);
            bookForever(folder, pipe[1]);
        }
        ::close(pipe[1]);
        uint32_t n = 0;
        // The kill comes after the first reported booking, so it always meets the loop.
        const bool booked = ::read(pipe[0], &n, sizeof n) == static_cast<ssize_t>(sizeof n);
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        if (!booked || !WIFSIGNALED(status))
            return "the booker stopped by itself in run " + std::to_string(run);
        reported = n;
        while (::read(pipe[0], &n, sizeof n) == static_cast<ssize_t>(sizeof n))
            reported = n;
        ::close(pipe[0]);
        const std::string problem = checkStored(folder, reported, stored);
        if (!problem.empty())
            return problem + " (run " + std::to_string(run) + ", seed " + std::to_string(seed) + ")";
    }
    return {};
}

// The kills are shared by a few launchers side by side, each on a folder of its own.
TEST(MemoryCrash, KilledBookerLeavesOneWholeBooking) {
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
    GTEST_SKIP() << "about processes, not threads: left to the test command's build";
#endif
#endif
    constexpr int kLaunchers = 4;
    const int runsEach = (crashRuns() + kLaunchers - 1) / kLaunchers;
    std::vector<std::unique_ptr<memory_test::TempFolder>> folders;
    std::vector<pid_t> launchers;
    std::random_device seedSource;
    const unsigned seed = seedSource();
    for (int l = 0; l < kLaunchers; ++l) {
        folders.push_back(std::make_unique<memory_test::TempFolder>());
        const pid_t launcher = ::fork();
        ASSERT_GE(launcher, 0);
        if (launcher == 0) {
            const std::string problem = killBookerRepeatedly(folders.back()->path(), runsEach, seed + l);
            if (!problem.empty())
                std::fprintf(stderr, "launcher %d: %s\n", l, problem.c_str());
            std::_Exit(problem.empty() ? 0 : 1);
        }
        launchers.push_back(launcher);
    }
    for (pid_t launcher : launchers) {
        int status = 0;
        ::waitpid(launcher, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
}

}  // namespace
