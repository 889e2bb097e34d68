// The single-instance lock: a second process of the same installation is
// refused while the first runs, whatever has become of the data folder, and
// may start once the first has ended.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "tests/app/page_quotes.h"
#include "tests/app/process_runner.h"

namespace {

using namespace process_test;

TEST(ProcessInstance, SecondInstanceIsRefusedWhileTheFirstRuns) {
    WorkFolder folder;
    // The first instance holds the lock until the test lets it go.
    writeScriptTree(folder,
                    "io.open('ready', 'w'):close()\n"
                    "local start = os.time()\n"
                    "while not io.open('go') and os.time() - start < 30 do oxy.sleep(20) end\n"
                    "oxy.Run('_exit')()");
    Child first(folder, {}, "quva", {}, "first");
    for (int i = 0; i < 1500 && !folder.exists("ready"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(folder.exists("ready")) << folder.read("first.out") << folder.read("first.err");

    Child second(folder, {}, "quva", {}, "second");
    const ProcessResult refused = second.wait();
    EXPECT_EQ(refused.exitCode, kExitMinusOne) << refused.out << refused.err;
    EXPECT_NE(refused.err.find("The application is already running."), std::string::npos) << refused.err;
    EXPECT_EQ(countLines(refused.out, "GL Vendor"), 0) << "the refused process opened a window";

    folder.write("go", "");
    const ProcessResult ended = first.wait();
    EXPECT_EQ(ended.exitCode, 0) << ended.out << ended.err;

    folder.write("system/main.lua", "return function() oxy.Run('_exit')() end\n");
    Child third(folder, {}, "quva", {}, "third");
    const ProcessResult after = third.wait();
    EXPECT_EQ(after.exitCode, 0) << after.out << after.err;
}

// The first terminal's data folder goes away while it runs: the second
// terminal of the installation finds a folder of the same name without the
// first's lock file, yet is refused as long as the first lives; the first
// goes on to its own end.
TEST(ProcessInstance, SecondInstanceIsRefusedAfterTheDataFolderWentAway) {
    struct Row {
        const char* what;
        std::function<void(const fs::path& xdg)> change;
    };
    const Row rows[] = {
        {"removed", [](const fs::path& xdg) { fs::remove_all(xdg); }},
        {"replaced by an empty folder",
         [](const fs::path& xdg) {
             fs::rename(xdg, xdg.string() + ".old");
             fs::create_directories(xdg / "D11D59FE/EEFBF3BC3CC0");
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        WorkFolder folder;
        writeScriptTree(folder,
                        "if io.open('first') then\n"
                        "  io.open('ready', 'w'):close()\n"
                        "  local start = os.time()\n"
                        "  while not io.open('go') and os.time() - start < 60 do oxy.sleep(20) end\n"
                        "  oxy.log('first booked after the change: ', tostring(sram.incCredit(1, sram.CreditFrom.key)))\n"
                        "  oxy.log('first ends')\n"
                        "else\n"
                        "  oxy.log('second booked: ', tostring(sram.incCredit(5, sram.CreditFrom.key)))\n"
                        "end\n"
                        "oxy.Run('_exit')()");
        folder.write("first", "");
        Child first(folder, {}, "quva", {}, "first");
        for (int i = 0; i < 3000 && !folder.exists("ready"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(folder.exists("ready")) << folder.read("first.out") << folder.read("first.err");
        fs::remove(folder.path() / "first");
        const fs::path xdg = folder.path() / "xdg";
        ASSERT_TRUE(fs::exists(xdg / "D11D59FE/EEFBF3BC3CC0"));
        row.change(xdg);

        Child second(folder, {}, "quva", {}, "second");
        const ProcessResult refused = second.wait();
        EXPECT_EQ(refused.exitCode, kExitMinusOne) << refused.out << refused.err;
        // The refusal names the process that holds the lock, with its
        // program, and what it holds: the name, since the file went.
        const std::string refusal = "The application is already running. Its process: pid " +
                                  std::to_string(first.pid()) + ", " + programPath().string() +
                                  "; it holds the installation's name quva-instance-";
        EXPECT_EQ(refused.err.substr(0, refusal.size()), refusal) << refused.err;
        EXPECT_EQ(refused.err.size(), refusal.size() + 16 + 2) << refused.err;  // the hash's digits, ".\n"
        EXPECT_EQ(countLines(refused.out, "second booked"), 0) << refused.out;
        EXPECT_EQ(countLines(refused.out, "GL Vendor"), 0) << "the refused process opened a window";

        folder.write("go", "");
        const ProcessResult ended = first.wait();
        EXPECT_EQ(ended.exitCode, 0) << ended.out << ended.err;
        EXPECT_EQ(countLines(ended.out, "first ends"), 1) << ended.out;
        // The first refuses what it cannot store, in the words of the page.
        EXPECT_EQ(countLines(ended.out, "first booked after the change: false"), 1) << ended.out;
        const std::string quote = pageQuote("operator.md", "| data folder, removed or its disk gone while the terminal runs |", "error: save error");
        int named = 0;
        for (const std::string& line : lines(ended.out))
            named += lineMatchesQuote(line, quote) ? 1 : 0;
        EXPECT_EQ(named, 1) << quote << "\n" << ended.out;

        // Once the first has ended, and the attendant has removed the
        // memory's witness (the image it names is gone with the folder), the
        // next terminal starts a new memory and books.
        for (const fs::path& witness : memoryWitnesses(folder))
            fs::remove(witness);
        Child third(folder, {}, "quva", {}, "third");
        const ProcessResult after = third.wait();
        EXPECT_EQ(after.exitCode, 0) << after.out << after.err;
        EXPECT_EQ(countLines(after.out, "second booked: true"), 1) << after.out;
    }
}

// The installation's folder an update's new build is told: a value that
// names no folder ends the start before anything of an installation is
// taken, with a line that names the variable, the value and what is
// wrong, and the exit code of a start-up error.
TEST(ProcessInstance, AnInstallationFolderPassedOnWrongEndsTheStartNamingIt) {
    WorkFolder folder;
    writeScriptTree(folder, "oxy.log('the game ran')\noxy.Run('_exit')()");
    folder.write("a-file", "");
    const struct {
        std::string value;
        std::string wrong;
    } rows[] = {
        {"opt/quva/", "a relative path, where the folder is named by its absolute path (\"/\" first)"},
        {"", "it is empty"},
        {(folder.path() / "gone/").string(), "no such folder"},
        {(folder.path() / "a-file").string(), "a file, not a folder (the folder that holds the program is meant)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        Child start(folder, {}, "quva", {{"QUVA_INSTALLATION_FOLDER", row.value}}, "start");
        const ProcessResult refused = start.wait();
        EXPECT_EQ(refused.exitCode, kExitMinusOne) << refused.out << refused.err;
        EXPECT_EQ(refused.err, "QUVA_INSTALLATION_FOLDER='" + row.value +
                                   "' names no installation's program folder: " + row.wrong +
                                   ". An update's new build is told it by the build that starts it; a normal "
                                   "start has it unset\n");
        EXPECT_EQ(countLines(refused.out, "the game ran"), 0) << refused.out;
        EXPECT_FALSE(fs::exists(folder.path() / "xdg")) << "the refused start made its data folder";
    }
    // A folder named without its last "/" is that folder.
    Child start(folder, {}, "quva", {{"QUVA_INSTALLATION_FOLDER", folder.path().string()}}, "start");
    const ProcessResult ran = start.wait();
    EXPECT_EQ(ran.exitCode, 0) << ran.out << ran.err;
    EXPECT_EQ(countLines(ran.out, "the game ran"), 1) << ran.out;
}

}  // namespace
