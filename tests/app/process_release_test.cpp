// The release: every worker thread the process started (the HTTP worker,
// the loader's threads, the audio thread, the random generator's cycler) is
// stopped and joined, after a plain end and after restarts alike, also with
// a back-office transfer still under way; and the end wakes the workers
// that sleep (the game board between its searches, a script thread in its
// oxy.sleep) instead of waiting out their sleeps.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstring>

#include "base/params_settings.h"
#include "tests/app/process_runner.h"
#include "tests/app/silent_server.h"

namespace {

using namespace process_test;

TEST(ProcessRelease, OnlyTheMainThreadIsLeftAtExit) {
    struct Case {
        const char* name;
        std::string mainBody;
    };
    const std::vector<Case> cases = {
        {"plain end", "oxy.Run('_exit')()"},
        {"after a restart",
         "oxy.memory.n = (oxy.memory.n or 0) + 1\n"
         "if oxy.memory.n == 1 then error('once') end\n"
         "oxy.Run('_exit')()"},
        {"after a configuration switch",
         "if not oxy.memory.switched then oxy.memory.switched = true oxy.Run('config')() else oxy.Run('_exit')() end"},
    };
    for (const Case& c : cases) {
        WorkFolder folder;
        writeScriptTree(folder, c.mainBody);
        const ProcessResult r = run(folder, {}, std::chrono::seconds(60), "quva_probe", {{"QUVA_PROBE", "threads"}});
        EXPECT_EQ(r.exitCode, 0) << c.name << "\n" << r.out << r.err;
        EXPECT_EQ(countLines(r.out, "probe: threads at exit=1"), 1) << c.name << "\n" << r.out;
    }
}

// Finalisers of a script's tables that each add a listener of the three
// kinds (a tween's done callback, a dispatcher's event, an actor's click)
// while the world closes, at each of the three ends of a world: the
// terminal's end, the new world after an uncaught error, a configuration's
// switch. The closing world takes none of them and the process ends in
// order (it crashed in the listeners' owner, freed before the finalisers ran).
TEST(ProcessRelease, FinalisersThatAddListenersAsTheWorldClosesEndNothing) {
    const std::string finalisers =
        "local function add() "
        "local f = function() end "
        "local t = oxy.Tween() pcall(t.addDoneCallback, t, f) "
        "local d = oxy.EventDispatcher() pcall(d.addEvent, d, 1, f) "
        "local a = oxy.Actor() pcall(a.addOnClick, a, f) "
        "print('closing finaliser ran') end\n"
        "kept = {} for i = 1, 3 do kept[i] = setmetatable({}, {__gc = add}) end\n";
    struct Case {
        const char* name;
        std::string mainBody;
        int worldsClosed;
    };
    const std::vector<Case> cases = {
        {"the terminal's end", finalisers + "oxy.Run('_exit')()", 1},
        {"the new world after an uncaught error",
         finalisers + "oxy.memory.n = (oxy.memory.n or 0) + 1\n"
                      "if oxy.memory.n == 1 then error('once') end\n"
                      "oxy.Run('_exit')()",
         2},
        {"a configuration's switch",
         finalisers + "if not oxy.memory.switched then oxy.memory.switched = true oxy.Run('config')() "
                      "else oxy.Run('_exit')() end",
         2},
    };
    for (const Case& c : cases) {
        WorkFolder folder;
        writeScriptTree(folder, c.mainBody);
        const ProcessResult r = run(folder, {}, std::chrono::seconds(60));
        EXPECT_EQ(r.signal, 0) << c.name << ": ended by " << strsignal(r.signal) << "\n" << r.out << r.err;
        EXPECT_EQ(r.exitCode, 0) << c.name << "\n" << r.out << r.err;
        EXPECT_EQ(countLines(r.out, "closing finaliser ran"), 3 * c.worldsClosed) << c.name << "\n" << r.out;
    }
}

// The process is stopped once the request has reached the server, not after
// a count of frames: on a loaded machine the HTTP worker may not have
// connected yet when a fixed number of frames has passed.
// A library that ends the process with exit() in the middle of a frame
// (Xlib does on an error of its own) leaves the worlds alone: their release
// runs only in the host's ordered release, never in a static destructor
// after the services it stands on have gone. Neither a script's finaliser
// runs then, nor does the demo's sound crash the end.
TEST(ProcessRelease, AnExitInMidFrameRunsNoWorldRelease) {
    constexpr int kProbeExit = 7;  // the exit probe's exit code
    struct Case {
        const char* label;
        bool demo;  // else a script with a finaliser that says when it runs
    };
    const Case cases[] = {{"script with a finaliser", false}, {"demo", true}};
    for (const Case& c : cases) {
        WorkFolder folder;
        if (c.demo)
            copyPublishedDemo(folder);
        else
            writeScriptTree(folder, "kept = setmetatable({}, {__gc = function() print('world finaliser ran') end})");
        const ProcessResult r =
            run(folder, {}, std::chrono::seconds(120), "quva_probe", {{"QUVA_PROBE", "exit"}});
        ASSERT_FALSE(r.timedOut) << c.label << "\n" << r.out;
        EXPECT_EQ(r.signal, 0) << c.label << ": ended by " << strsignal(r.signal) << "\n" << r.out << r.err;
        EXPECT_EQ(r.exitCode, kProbeExit) << c.label << "\n" << r.out << r.err;
        EXPECT_EQ(countLines(r.out, "probe: exit in frame 60"), 1) << c.label << "\n" << r.out;
        EXPECT_EQ(countLines(r.out, "world finaliser ran"), 0) << c.label << "\n" << r.out;
    }
}

TEST(ProcessRelease, ABackOfficeQueryUnderWayEndsWithTheProcess) {
    SilentServer server;
    ASSERT_GT(server.port(), 0);
    WorkFolder folder;
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/bo/%s";
    // With a board object and no local server the kiosk credit goes to the
    // back-office client, which sends it at the next frame.
    writeScriptTree(folder,
                    "oxy.x_board.init()\n"
                    "print('kiosk sent', sram.sendCreditVLT(100))",
                    "", base::ParamsSettings::builtIn().urlTemplateName + " = '" + url + "'\nbackoffice_plain_http = true\n");
    Child child(folder, {}, "quva_probe", {{"QUVA_PROBE", "threads"}});
    const std::string request = server.awaitFirstRequest(std::chrono::seconds(60));
    child.signal(SIGTERM);
    const ProcessResult r = child.wait();
    EXPECT_NE(request.find("POST /bo/"), std::string::npos) << "the query was not under way\n" << r.out << r.err;
    ASSERT_FALSE(r.timedOut) << r.out << r.err;
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(countLines(r.out, "kiosk sent\ttrue\t0"), 1) << r.out;
    EXPECT_EQ(countLines(r.out, "stopped by the operator (SIGTERM)"), 1) << r.out;
    EXPECT_EQ(countLines(r.out, "probe: threads at exit=1"), 1) << r.out;
}

// The board probe makes the board wait ten minutes between its searches;
// there is no board to find, so its thread is in that wait at the end.
TEST(ProcessRelease, TheEndDoesNotWaitOutTheBoardsPauseBetweenSearches) {
    WorkFolder folder;
    writeScriptTree(folder,
                    "local n = 0\n"
                    "oxy.getAppEvents():addOnUpdate(function()\n"
                    "  n = n + 1\n"
                    "  if n == 5 then oxy.x_board.init() end\n"
                    "  local status = n > 5 and oxy.x_board.getStatus()\n"
                    "  if status and status.error then\n"
                    "    print('board searching', status.error)\n"
                    "    oxy.Run('_exit')()\n"
                    "  end\n"
                    "end)");
    const ProcessResult r = run(folder, {}, std::chrono::seconds(60), "quva_probe", {{"QUVA_PROBE", "board_search"}});
    ASSERT_FALSE(r.timedOut) << "the end waited for the board's next search\n" << r.out << r.err;
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(countLines(r.out, "board searching"), 1) << r.out;
}

TEST(ProcessRelease, TheEndWakesAScriptThreadFromItsSleep) {
    WorkFolder folder;
    writeScriptTree(folder,
                    "oxy.os.Thread('/game/sleeper')\n"
                    "oxy.getAppEvents():addOnUpdate(function()\n"
                    "  if oxy.share.get('sleeper').asleep then oxy.Run('_exit')() end\n"
                    "end)");
    // Far longer than the release's wait for a thread.
    folder.write("game/sleeper.lua", "oxy.share.get('sleeper').asleep = true\noxy.sleep(600000)\n");
    const ProcessResult r = run(folder, {}, std::chrono::seconds(60), "quva_probe", {{"QUVA_PROBE", "threads"}});
    ASSERT_FALSE(r.timedOut) << r.out << r.err;
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(countLines(r.out, ";INFO;thread stop script: /game/sleeper.lua"), 1) << r.out;
    EXPECT_EQ(countLines(r.out, "did not end"), 0) << r.out;
    EXPECT_EQ(countLines(r.out, "probe: threads at exit=1"), 1) << r.out;
}

}  // namespace
