// The real terminal on a data folder whose disk is slow to flush (the
// file-call watcher answers each flush late): a booking waits for its disk
// and is told what the disk took, a save that took more than a second is
// named in the log with its file and time, and the operator's stop while a
// save waits for the disk ends within its bound, naming the disk, with the
// image file as it was before that save.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "engine/core/log_output.h"
#include "tests/app/page_quotes.h"
#include "tests/app/process_runner.h"
#include "tests/support/file_faults/file_call_faults.h"

namespace {

using namespace process_test;
using namespace std::chrono_literals;
using test_support::FileCallFaults;
using test_support::SlowFlushes;

// The row of the operator's page that says what a slow disk does.
constexpr const char* kSlowDiskRow = "| slow disk";
constexpr const char* kStopRow = "| SIGTERM, such a SIGINT or `os.exit` while a booking's save waits";

// The first line of `text` that holds `part`, "" when none does.
std::string lineWith(const std::string& text, const std::string& part) {
    for (const std::string& line : lines(text))
        if (line.find(part) != std::string::npos)
            return line;
    return "";
}

constexpr const char* kCreditScript = "oxy.log('credit kept ', sram.getCredit())\noxy.Run('_exit')()";

class SlowDisk : public testing::Test {
protected:
    void SetUp() override { VEK_SKIP_WITHOUT_FILE_FAULTS(); }

    // The terminal's run under the watcher, its flushes slowed as `slow` says.
    void runSlowly(SlowFlushes& slow, const std::function<void()>& code) {
        const std::filesystem::path data = folder.path() / "xdg";
        std::filesystem::create_directories(data);
        FileCallFaults faults(data.string());
        faults.slowFlushes(&slow);
        faults.run(code);
    }

    int keptCredit() {
        writeScriptTree(folder, kCreditScript);
        const ProcessResult next = run(folder, {});
        EXPECT_EQ(next.exitCode, 0) << next.out << next.err;
        const std::string text = "credit kept ";
        const size_t at = next.out.find(text);
        return at == std::string::npos ? -1 : std::stoi(next.out.substr(at + text.size()));
    }

    WorkFolder folder;
};

// Every flush 600 ms: each booking's save (the file's flush and its
// folder's) takes over a second; the script is told each booking, the log
// names each slow save, and the next start finds every booking.
TEST_F(SlowDisk, ABookingWaitsForItsDiskAndASlowSaveIsNamedInTheLog) {
    writeScriptTree(folder,
                    "local F = sram.CreditFrom\n"
                    "oxy.log('bill ', tostring(sram.incCredit(10, F.bill)))\n"
                    "oxy.log('bet ', tostring(sram.decCredit(3, F.bet)))\n"
                    "oxy.log('win ', tostring(sram.incCredit(4, F.win)))\n"
                    "oxy.Run('_exit')()");
    SlowFlushes slow;
    slow.delay = 600ms;
    slow.on = true;
    ProcessResult r;
    runSlowly(slow, [&] { r = run(folder, {}); });
    ASSERT_FALSE(r.timedOut) << r.out;
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    for (const char* told : {"bill true", "bet true", "win true"})
        EXPECT_EQ(countLines(r.out, told), 1) << told << "\n" << r.out;
    EXPECT_GE(countLines(r.out, "warning: slow disk: saving "), 3) << r.out;
    EXPECT_GE(countLines(r.out, "saves/accounting.img took "), 3) << r.out;
    EXPECT_TRUE(lineMatchesQuote(lineWith(r.out, "slow disk: saving "),
                                 pageQuote("operator.md", kSlowDiskRow, "warning: slow disk: saving ")))
        << r.out;
    EXPECT_EQ(keptCredit(), 11);
}

// A flush that does not end while the stop's grace runs: the operator's
// SIGTERM ends the terminal after the grace, without the release, and the
// line names the slow disk and the file, not a native call that never
// returns. The booking under way was never told and is not found.
TEST_F(SlowDisk, AStopWhileASaveWaitsForTheDiskEndsWithinItsBoundNamingTheDisk) {
    writeScriptTree(folder,
                    "sram.incCredit(10, sram.CreditFrom.bill)\n"
                    "oxy.log('ready')\n"
                    "while not io.open('go') do oxy.sleep(20) end\n"
                    "oxy.log('told ', tostring(sram.incCredit(5, sram.CreditFrom.bill)))");
    SlowFlushes slow;  // from `on`, held until the terminal has ended
    ProcessResult r;
    runSlowly(slow, [&] {
        Child child(folder, {});
        ASSERT_TRUE(child.waitForOutput("ready"));
        slow.on = true;
        folder.write("go", "");
        const auto giveUp = std::chrono::steady_clock::now() + 60s;
        while (slow.held.load() == 0 && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(10ms);
        ASSERT_GT(slow.held.load(), 0) << "no save began";
        child.signal(SIGTERM);
        r = child.wait();
    });
    ASSERT_FALSE(r.timedOut) << r.out;
    EXPECT_EQ(r.exitCode, kExitMinusOne) << r.out << r.err;
    const std::string cause =
        "the stop asked for by the operator (SIGTERM) was not taken within 5 s: the main thread is waiting for a "
        "slow disk: saving ";
    for (const std::string* text : {&r.err, &r.out}) {
        EXPECT_NE(text->find(cause), std::string::npos) << *text;
        EXPECT_NE(text->find("saves/accounting.img has taken "), std::string::npos) << *text;
        EXPECT_EQ(text->find("native call"), std::string::npos) << *text;
    }
    EXPECT_TRUE(lineMatchesQuote(lineWith(r.err, "the stop asked for by "),
                                 pageQuote("operator.md", kStopRow, "the stop asked for by ")))
        << r.err;
    EXPECT_EQ(countLines(r.out, "told "), 0) << r.out;
    EXPECT_EQ(keptCredit(), 10);
}

// The line the log writes once its output takes lines again after losing
// some, as the page quotes it.
TEST(SlowDiskPage, TheLostLinesNoticeIsTheOneThePageQuotes) {
    std::string notice = engine::LogOutput::lostNotice(7);
    notice.pop_back();
    EXPECT_TRUE(lineMatchesQuote(notice, pageQuote("operator.md", kSlowDiskRow, "warning: ... log lines lost")))
        << notice;
}

}  // namespace
