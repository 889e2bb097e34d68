// A staged build at start-up: the terminal checks it, makes it executable
// when it is not, starts it with "." and its own argument text, and ends
// with exit code 1 before any script runs; a staged build that does not
// check out is left alone. The new build takes the terminal over only once
// the old one has let go of it, and with `waitUpdate` the old one follows
// it to its end.
#include <gtest/gtest.h>

#include <signal.h>

#include <csignal>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/page_quotes.h"
#include "tests/app/process_runner.h"
#include "tests/app/staged_update.h"
#include "tests/support/manual_blocks.h"

namespace {

using namespace process_test;

// The file appears whole (a rename), so that a test that finds it reads all of it.
const std::string kProgram = "#!/bin/sh\nprintf '%s\\n' \"$@\" > started.part && mv started.part started.txt\n";

TEST(ProcessUpdate, AStagedBuildIsStartedAndTheTerminalEndsWithOne) {
    update_test::UpdateKeys keys;
    ASSERT_TRUE(keys.made());
    // As staged, and as a copy or a restore without execute bits leaves it.
    for (const auto& [name, mode] : {std::pair{"0700", fs::perms(0700)}, std::pair{"0644", fs::perms(0644)}}) {
        SCOPED_TRACE(name);
        WorkFolder folder;
        writeScriptTree(folder, "print('the main script ran')\noxy.Run('_exit')()", "",
                        "update_public_key = '" + keys.publicDerFile().string() + "'\n");
        stageBuild(folder, keys, kProgram, kProgram, mode);
        const ProcessResult r = run(folder, {"screenW=640"});
        ASSERT_FALSE(r.timedOut) << r.out;
        EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
        EXPECT_EQ(countLines(r.out, "the main script ran"), 0) << r.out;
        // The exit code 1 is said: the start and the end, with the build.
        EXPECT_EQ(countLines(r.out, "update: build 139 started from "), 1) << r.out;
        EXPECT_EQ(countLines(r.out, "update: build 139 runs in place of this one, which ends with exit code 1"), 1)
            << r.out;
        ASSERT_TRUE(waitForFile(folder.path() / "started.txt")) << r.out;
        // The old build's argument text as it was given: the test's own and
        // the runner's (frames unpaced).
        EXPECT_EQ(folder.read("started.txt"), ".\nscreenW=640 gl_swap_interval=0 \n");
    }
}

TEST(ProcessUpdate, AStagedBuildThatDoesNotCheckOutIsNotStarted) {
    update_test::UpdateKeys keys;
    ASSERT_TRUE(keys.made());
    WorkFolder folder;
    writeScriptTree(folder, "print('the main script ran')\noxy.Run('_exit')()", "",
                    "update_public_key = '" + keys.publicDerFile().string() + "'\n");
    stageBuild(folder, keys, kProgram, kProgram + "# signed, but not what is staged\n");
    const ProcessResult r = run(folder, {});
    ASSERT_FALSE(r.timedOut) << r.out;
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(countLines(r.out, "the main script ran"), 1) << r.out;
    EXPECT_FALSE(folder.exists("started.txt"));
}

// What the updater starts a new build with ("." and the old build's argument
// text as one argument) is a command line the new build runs on.
TEST(ProcessUpdate, ANewBuildRunsOnTheArgumentsTheUpdaterGivesIt) {
    WorkFolder folder;
    writeScriptTree(folder, "oxy.log('width ', oxy.getParameter('screenW'))\noxy.Run('_exit')()");
    const ProcessResult r = run(folder, {".", "screenW=640 screenH=400 "});
    ASSERT_FALSE(r.timedOut) << r.out;
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(countLines(r.out, "width 640"), 1) << r.out;
}

// The updater and the remote configuration both read the key: a file that
// cannot be read is said once per start, in the words of the settings page,
// and a restart of the script world with the same file does not repeat it.
TEST(ProcessUpdate, AnUnreadableKeyFileIsOneLinePerStart) {
    WorkFolder folder;
    writeScriptTree(folder,
                    "oxy.memory.runs = (oxy.memory.runs or 0) + 1\n"
                    "if oxy.memory.runs == 1 then error('restart on purpose') end\n"
                    "oxy.log('world ', oxy.memory.runs, ' running')\n"
                    "oxy.Run('_exit')()",
                    "", "update_public_key = 'no-such-key.der'\n");
    const ProcessResult r = run(folder, {});
    ASSERT_FALSE(r.timedOut) << r.out;
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(countLines(r.out, "world 2 running"), 1) << r.out;
    const std::string quote = pageQuote("settings.md", "| `update_public_key` |", "update key: cannot read");
    int said = 0;
    for (const std::string& line : lines(r.out))
        said += lineMatchesQuote(line, quote) && line.find("no-such-key.der") != std::string::npos ? 1 : 0;
    EXPECT_EQ(said, 1) << quote << "\n" << r.out;
    EXPECT_EQ(countLines(r.out, "update key"), 1) << r.out;
}

}  // namespace

namespace {

// An update started by a script while the old build books: the call answers
// at once, the new build (of another program folder) starts and waits for
// the old one to let go of the terminal however long it runs on, then takes
// over the accounting memory with every booking the old build was told was
// made. With `waitUpdate` the old build then follows the new one and ends
// with its exit code.
TEST(ProcessUpdate, AScriptsUpdateStartsAtTheOldBuildsLastBookingHoweverLongItRunsOn) {
    update_test::UpdateKeys keys;
    ASSERT_TRUE(keys.made());
    struct Case {
        const char* what;
        bool waitUpdate;
        int runsOnSeconds;  // past the data folder's own wait of 15 s
        int endsWith;       // the old build's exit code
    };
    for (const Case& c : {Case{"on its own", false, 30, 0}, Case{"waitUpdate", true, 2, 7}}) {
        SCOPED_TRACE(c.what);
        WorkFolder folder;
        const fs::path oldBuild = installProgram(folder, "old-build");
        const fs::path newBuild = installProgram(folder, "new-build");
        writeScriptTree(folder,
                        "if not io.open('new-started') then\n"
                        "  assert(sram.incCredit(3, sram.CreditFrom.key))\n"
                        "  io.open('old-ready', 'w'):close()\n"
                        "  local start = os.time()\n"
                        "  while not io.open('staged') and os.time() - start < 60 do oxy.sleep(20) end\n"
                        "  oxy.log('update started: ', tostring(oxy.appTryStartUpdate()))\n"
                        "  local told, started = 0, os.time()\n"
                        "  while os.time() - started < " + std::to_string(c.runsOnSeconds) + " do\n"
                        "    if sram.incCredit(1, sram.CreditFrom.key) then told = told + 1 end\n"
                        "    oxy.sleep(50)\n"
                        "  end\n"
                        "  oxy.log('old told after the start: ', told)\n"
                        "else\n"
                        "  local f = io.open('new-ran', 'w')\n"
                        "  f:write('loaded=', tostring(sram.loaded()), ' credit=', sram.getCredit())\n"
                        "  f:close()\n"
                        "  io.open('new-ran-done', 'w'):close()\n"
                        "  os.exit(7)\n"
                        "end\n"
                        "oxy.Run('_exit')()");
        // The key is on the old build's command line only, so that the new
        // build starts no update.
        Child old(folder,
                  {"update_public_key='" + keys.publicDerFile().string() + "'",
                   std::string("waitUpdate=") + (c.waitUpdate ? "true" : "false")},
                  oldBuild.string());
        ASSERT_TRUE(waitForFile(folder.path() / "old-ready")) << folder.read("run.out") << folder.read("run.err");
        stageBuildOf(folder, keys, newBuild);
        folder.write("staged", "");

        const ProcessResult ended = old.wait(std::chrono::seconds(120));
        EXPECT_EQ(ended.exitCode, c.endsWith) << ended.out << ended.err;
        EXPECT_EQ(countLines(ended.out, "update started: true"), 1) << ended.out;
        int told = -1;
        for (const std::string& line : lines(ended.out))
            if (const size_t at = line.find("old told after the start: "); at != std::string::npos)
                told = std::stoi(line.substr(at + 26));
        EXPECT_GT(told, 0) << ended.out;
        // Made once "new-ran" is written whole.
        ASSERT_TRUE(waitForFile(folder.path() / "new-ran-done")) << folder.read("run.out") << folder.read("run.err");
        EXPECT_EQ(folder.read("new-ran"), "loaded=true credit=" + std::to_string(3 + told)) << ended.out;
    }
}

}  // namespace

namespace {

// An old build started with `waitUpdate` in `folder` that started the
// staged build at its start and follows it; the new build's game runs
// until it is stopped.
// With `childrenIgnored` it starts with SIGCHLD ignored, as a starter may
// leave it (an ignored SIGCHLD is kept across exec).
std::unique_ptr<Child> startFollowedUpdate(const WorkFolder& folder, const update_test::UpdateKeys& keys,
                                           bool childrenIgnored = false) {
    writeScriptTree(folder, "oxy.log('the new build runs')\nwhile true do oxy.sleep(20) end");
    const fs::path program = installProgram(folder, "terminal");
    stageBuildOf(folder, keys, program, ". ver_type=2");
    if (childrenIgnored)
        std::signal(SIGCHLD, SIG_IGN);
    auto old = std::make_unique<Child>(
        folder, std::vector<std::string>{"waitUpdate=true", "update_public_key='" + keys.publicDerFile().string() + "'"},
        program.string());
    std::signal(SIGCHLD, SIG_DFL);
    EXPECT_TRUE(old->waitForOutput("the new build runs")) << folder.read("run.out") << folder.read("run.err");
    return old;
}

// With `waitUpdate` the old build, started by a supervisor or a shell,
// follows the new one: each of the operator's stops sent to it reaches the
// new build, which ends in order, and the old build ends with its end, also
// when its starter left SIGCHLD ignored.
TEST(ProcessUpdate, AFollowedUpdatePassesEachStopOnAndEndsWithTheNewBuild) {
    update_test::UpdateKeys keys;
    ASSERT_TRUE(keys.made());
    struct Case {
        const char* name;
        int signal;
        bool childrenIgnored;
    };
    for (const Case& c : {Case{"SIGTERM", SIGTERM, false}, Case{"SIGHUP", SIGHUP, false},
                          Case{"SIGINT", SIGINT, false}, Case{"SIGTERM", SIGTERM, true}}) {
        const std::string name = c.name;
        SCOPED_TRACE(name + (c.childrenIgnored ? ", started with SIGCHLD ignored" : ""));
        WorkFolder folder;
        const std::unique_ptr<Child> old = startFollowedUpdate(folder, keys, c.childrenIgnored);
        old->signal(c.signal);
        const ProcessResult ended = old->wait();
        EXPECT_EQ(ended.exitCode, 0) << ended.out << ended.err;
        EXPECT_EQ(countLines(ended.out, "update: " + name + " passed on to build 139 (pid "), 1)
            << ended.out;
        EXPECT_EQ(countLines(ended.out, ") ended with exit code 0; this process ends with it"), 1) << ended.out;
    }
}

// Only a stop that comes once the update is under way is the new build's:
// a SIGINT that the old build ignored long before (`app_close` off) is not
// passed on at the hand-over, and the new build runs on until it is
// stopped itself.
TEST(ProcessUpdate, AStopTheOldBuildIgnoredIsNotPassedOnToTheNewBuild) {
    update_test::UpdateKeys keys;
    ASSERT_TRUE(keys.made());
    WorkFolder folder;
    const fs::path program = installProgram(folder, "terminal");
    writeScriptTree(folder,
                    "if not io.open('new-started') then\n"
                    "  oxy.log('the old build runs')\n"
                    "  while not io.open('staged') do oxy.sleep(20) end\n"
                    "  oxy.log('update started: ', tostring(oxy.appTryStartUpdate()))\n"
                    "  oxy.Run('_exit')()\n"
                    "else\n"
                    "  oxy.log('the new build runs')\n"
                    "  while true do oxy.sleep(20) end\n"
                    "end\n",
                    "", "app_close = false\n");
    Child old(folder, {"waitUpdate=true", "update_public_key='" + keys.publicDerFile().string() + "'"},
              program.string());
    ASSERT_TRUE(old.waitForOutput("the old build runs")) << folder.read("run.out") << folder.read("run.err");
    old.signal(SIGINT);
    // Past the time a quit the frames do not take becomes a stop.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    stageBuildOf(folder, keys, program, ". ver_type=2");
    folder.write("staged", "");
    ASSERT_TRUE(old.waitForOutput("the new build runs")) << folder.read("run.out") << folder.read("run.err");
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(countLines(folder.read("run.out"), "stopped by the operator"), 0) << folder.read("run.out");
    old.signal(SIGTERM);
    const ProcessResult ended = old.wait();
    ASSERT_FALSE(ended.timedOut) << ended.out;
    EXPECT_EQ(ended.exitCode, 0) << ended.out << ended.err;
    EXPECT_EQ(countLines(ended.out, "update: SIGINT passed on"), 0) << ended.out;
    EXPECT_EQ(countLines(ended.out, "update: SIGTERM passed on to build 139 (pid "), 1) << ended.out;
    EXPECT_EQ(countLines(ended.out, "stopped by the operator (SIGTERM): ending in order"), 1) << ended.out;
}

// A followed build never runs on outside its supervisor: when the process
// that follows it is killed, it is stopped as by SIGTERM, in order.
TEST(ProcessUpdate, AFollowedBuildEndsInOrderWhenItsFollowerIsKilled) {
    update_test::UpdateKeys keys;
    ASSERT_TRUE(keys.made());
    WorkFolder folder;
    const std::unique_ptr<Child> old = startFollowedUpdate(folder, keys);
    old->signal(SIGKILL);
    EXPECT_EQ(old->wait().signal, SIGKILL);
    // The old build's release at its start, then the new build's.
    const auto stopped = [&] { return countLines(folder.read("run.out"), "service release: log writer") == 2; };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!stopped() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::string out = folder.read("run.out");
    EXPECT_EQ(countLines(out, "stopped by the operator (SIGTERM): ending in order"), 1) << out;
    EXPECT_EQ(countLines(out, "service release: log writer"), 2) << out;
}

}  // namespace

namespace {

// An update's new build is the installation it replaces, though it runs from
// another folder: the value the old build saved is the one it loads, and a
// start of the old program while it runs is refused by the single-instance
// lock, naming the new build's process. The new build waits for the old
// one to let go of that lock with the rest of the installation: as it ends,
// or, with `waitUpdate`, before it follows the new build to its end.
TEST(ProcessUpdate, TheNewBuildIsTheInstallationItReplaces) {
    update_test::UpdateKeys keys;
    ASSERT_TRUE(keys.made());
    for (const bool waitUpdate : {false, true}) {
        SCOPED_TRACE(waitUpdate ? "waitUpdate" : "no waitUpdate");
        WorkFolder folder;
        const fs::path oldBuild = installProgram(folder, "old-build");
        const fs::path newBuild = installProgram(folder, "new-build");
        writeScriptTree(folder,
                        "if io.open('refused-run') then\n"
                        "  oxy.log('the refused run ran')\n"
                        "elseif not io.open('new-started') then\n"
                        "  oxy.log('saved: ', tostring(oxy.Cookie.save({kept = 'before the update'})))\n"
                        "else\n"
                        "  local f = io.open('new-ran', 'w')\n"
                        "  f:write('cookie=', tostring(oxy.Cookie.load().kept))\n"
                        "  f:close()\n"
                        "  io.open('new-ran-done', 'w'):close()\n"
                        "  local start = os.time()\n"
                        "  while not io.open('go') and os.time() - start < 60 do oxy.sleep(20) end\n"
                        "end\n"
                        "oxy.Run('_exit')()");
        const ProcessResult saved = run(folder, {}, std::chrono::seconds(60), oldBuild.string());
        EXPECT_EQ(saved.exitCode, 0) << saved.out << saved.err;
        EXPECT_EQ(countLines(saved.out, "saved: true"), 1) << saved.out;

        const std::string program = "#!/bin/sh\n: > new-started\nexec " + newBuild.string() + "\n";
        stageBuild(folder, keys, program, program);
        // The key on the old build's command line only: the new build starts no update.
        const std::string key = "update_public_key='" + keys.publicDerFile().string() + "'";
        Child old(folder, {key, waitUpdate ? "waitUpdate=true" : "waitUpdate=false"}, oldBuild.string(), {}, "old");
        ASSERT_TRUE(waitForFile(folder.path() / "new-ran-done")) << folder.read("old.out");
        EXPECT_EQ(folder.read("new-ran"), "cookie=before the update");

        folder.write("refused-run", "");
        const ProcessResult refused = run(folder, {}, std::chrono::seconds(60), oldBuild.string());
        EXPECT_EQ(refused.exitCode, kExitMinusOne) << refused.out << refused.err;
        EXPECT_EQ(refused.err.rfind("The application is already running. Its process: pid ", 0), 0) << refused.err;
        EXPECT_NE(refused.err.find(newBuild.string()), std::string::npos) << refused.err;
        EXPECT_EQ(countLines(refused.out, "the refused run ran"), 0) << refused.out;

        // The new build, no child of this test, ends before its folder goes.
        const std::string named = "Its process: pid ";
        const size_t at = refused.err.find(named);
        ASSERT_NE(at, std::string::npos) << refused.err;
        const std::string proc = "/proc/" + std::to_string(std::stol(refused.err.substr(at + named.size())));
        folder.write("go", "");
        for (int i = 0; i < 3000 && fs::exists(proc); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_FALSE(fs::exists(proc)) << "the new build did not end";
        // A followed build's end is the old build's: here the new build's `_exit`.
        const ProcessResult ended = old.wait();
        EXPECT_EQ(ended.exitCode, waitUpdate ? 0 : 1) << ended.out << ended.err;
    }
}

}  // namespace

namespace {

// The installation's folder passed on to a build is its identity (its store
// here), and the build's alone: the variable is gone from what its scripts,
// and the processes they start, see.
TEST(ProcessUpdate, TheInstallationFolderPassedOnIsTheBuildsIdentityAndNotItsChildrens) {
    WorkFolder folder;
    writeScriptTree(folder,
                    "if io.open('save') then oxy.Cookie.save({kept = 'passed on'}) end\n"
                    "oxy.log('store: ', tostring(oxy.Cookie.load().kept), ' variable: ',"
                    "        tostring(os.getenv('QUVA_INSTALLATION_FOLDER')))\n"
                    "oxy.Run('_exit')()");
    fs::create_directories(folder.path() / "replaced-program");
    const std::map<std::string, std::string> passedOn = {
        {"QUVA_INSTALLATION_FOLDER", (folder.path() / "replaced-program/").string()}};
    folder.write("save", "");
    const ProcessResult saved = run(folder, {}, std::chrono::seconds(60), "quva", passedOn);
    EXPECT_EQ(countLines(saved.out, "store: passed on variable: nil"), 1) << saved.out << saved.err;
    fs::remove(folder.path() / "save");
    const ProcessResult own = run(folder, {});
    EXPECT_EQ(countLines(own.out, "store: nil variable: nil"), 1) << own.out << own.err;
    const ProcessResult again = run(folder, {}, std::chrono::seconds(60), "quva", passedOn);
    EXPECT_EQ(countLines(again.out, "store: passed on variable: nil"), 1) << again.out << again.err;
}

}  // namespace

namespace {

// Sets the time of the store written last an hour before the others': a
// clock stepped back, or a folder copied, which gives files times of its own.
void turnTheNewestStoreBack(const fs::path& top) {
    std::vector<fs::path> stores;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(top))
        if (entry.is_regular_file() && entry.path().extension() == ".dat")
            stores.push_back(entry.path());
    ASSERT_GE(stores.size(), 2u);
    auto byTime = [](const fs::path& a, const fs::path& b) { return fs::last_write_time(a) < fs::last_write_time(b); };
    std::sort(stores.begin(), stores.end(), byTime);
    fs::last_write_time(stores.back(), fs::last_write_time(stores.front()) - std::chrono::hours(1));
}

// Builds run from the staging folder before they were told their
// installation kept the game's value under that folder's identity: a build
// that is now told reads that value while its file is the newer one, and
// its next save goes to the installation's own file, which every later
// start, the installed program's too, reads. Which file is the newer is
// sealed in them (a count each save raises), so the times of the files,
// turned back after each of the two saves that decide, change nothing.
TEST(ProcessUpdate, AValueAnEarlierBuildKeptUnderTheStagingFoldersIdentityIsCarriedOver) {
    WorkFolder folder;
    const fs::path installed = installProgram(folder, "installed");
    const fs::path staged = installProgram(folder, "staging");
    writeScriptTree(folder,
                    "local value = io.open('value') and io.open('value'):read('a')\n"
                    "oxy.log('store: ', tostring(oxy.Cookie.load().kept))\n"
                    "if value then oxy.log('saved: ', tostring(oxy.Cookie.save({kept = value}))) end\n"
                    "oxy.Run('_exit')()");
    const std::map<std::string, std::string> told = {
        {"QUVA_INSTALLATION_FOLDER", installed.parent_path().string() + "/"}};
    const struct {
        const char* what;
        fs::path program;
        bool toldItsInstallation;
        const char* value;   // saved after the load, when set
        const char* loaded;
        bool turnBack;       // the newest store's time turned back after the step
    } steps[] = {
        {"the installed program saves", installed, false, "installed", "nil", false},
        {"an earlier update's build, from the staging folder, saves", staged, false, "staged", "nil", true},
        {"a build told its installation reads the newer", staged, true, nullptr, "staged", false},
        {"and saves to the installation's", staged, true, "carried", "staged", true},
        {"which the installed program reads", installed, false, nullptr, "carried", false},
        {"as every later update's build does", staged, true, nullptr, "carried", false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        fs::remove(folder.path() / "value");
        if (step.value)
            folder.write("value", step.value);
        const ProcessResult r = run(folder, {}, std::chrono::seconds(60), step.program.string(),
                                    step.toldItsInstallation ? told : std::map<std::string, std::string>{});
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        EXPECT_EQ(countLines(r.out, std::string("store: ") + step.loaded), 1) << r.out;
        if (step.value)
            EXPECT_EQ(countLines(r.out, "saved: true"), 1) << r.out;
        if (step.turnBack)
            turnTheNewestStoreBack(folder.path());
    }
}

}  // namespace

namespace {

// The page's module that starts a staged build between two games, as
// written: without a staged build the game goes on and nothing restarts;
// with one staged while the game ran, the new build takes the terminal
// over and the old one ends.
TEST(ProcessUpdate, ThePagesBetweenGamesModuleStartsOnlyANewBuild) {
    update_test::UpdateKeys keys;
    ASSERT_TRUE(keys.made());
    for (const bool staged : {false, true}) {
        SCOPED_TRACE(staged ? "a build staged" : "none staged");
        WorkFolder folder;
        folder.write("system/between_games.lua",
                     test_support::manualBlock("operator.md", "operator-update-between-games"));
        writeScriptTree(folder,
                        "io.open('game-ready', 'w'):close()\n"
                        "local start = os.time()\n"
                        "while not io.open('go') and os.time() - start < 60 do oxy.sleep(20) end\n"
                        "oxy.log('a game ends')\n"
                        "if not require('between_games')() then oxy.log('the game goes on') end\n"
                        "oxy.Run('_exit')()");
        Child game(folder, {"update_public_key='" + keys.publicDerFile().string() + "'"});
        ASSERT_TRUE(waitForFile(folder.path() / "game-ready")) << folder.read("run.out") << folder.read("run.err");
        // A build that waits for the hand-over (its pipe's end), as a real one does.
        const std::string waiting = "#!/bin/sh\ncat <&3 >/dev/null\n" + kProgram.substr(kProgram.find('\n') + 1);
        if (staged)
            stageBuild(folder, keys, waiting, waiting);
        folder.write("go", "");
        const ProcessResult ended = game.wait(std::chrono::seconds(120));
        EXPECT_EQ(ended.exitCode, 0) << ended.out << ended.err;
        EXPECT_EQ(countLines(ended.out, "the game goes on"), staged ? 0 : 1) << ended.out;
        EXPECT_EQ(countLines(ended.out, "update: a new build takes the terminal over after this game"), staged ? 1 : 0)
            << ended.out;
        EXPECT_EQ(waitForFile(folder.path() / "started.txt", std::chrono::seconds(staged ? 60 : 1)), staged)
            << ended.out;
    }
}

}  // namespace
