// The terminal program as a whole: how it starts, what it logs, and the exit
// codes of its normal end.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <regex>

#include "tests/app/page_quotes.h"
#include "tests/app/process_runner.h"

namespace {

using namespace process_test;

constexpr const char* kExitNow = "oxy.Run('_exit')()";

TEST(ProcessExit, ExitCommandEndsTheProcessWithZero) {
    WorkFolder folder;
    writeScriptTree(folder, std::string("oxy.log('main started as ', name)\n") + kExitNow);
    const ProcessResult r = run(folder, {});
    ASSERT_FALSE(r.timedOut) << r.out;
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(countLines(r.out, "main started as /game/main"), 1) << r.out;
    EXPECT_EQ(countLines(r.out, "rl error"), 0) << r.out;
}

// A handler that raises while the world ends for "_exit" (an actor's
// parent-change handler, as the stage lets go of its children) does not
// turn the end into a failed frame: the main script runs once, the error is
// logged, and the process ends with 0.
TEST(ProcessExit, AHandlerThatRaisesWhileTheWorldEndsForExitIsLoggedAndTheEndGoesOn) {
    WorkFolder folder;
    writeScriptTree(folder, std::string("oxy.log('main started as ', name)\n"
                                        "local a = oxy.Actor() a:setParent(oxy.getStage())\n"
                                        "a:addOnChangeParent(function() error('parent handler at the end') end)\n") +
                                kExitNow);
    const ProcessResult r = run(folder, {});
    ASSERT_FALSE(r.timedOut) << r.out;
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(countLines(r.out, "main started as /game/main"), 1) << r.out;
    EXPECT_EQ(countLines(r.out, "parent handler at the end"), 1) << r.out;
}

TEST(ProcessExit, StartUpLogsVersionDriverAndDisplayLinesInTheLogFormat) {
    WorkFolder folder;
    writeScriptTree(folder, kExitNow);
    const ProcessResult r = run(folder, {"ver_type=7"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    const std::string stamp = R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}\.\d{3};INFO;)";
    const std::vector<std::string> expected = {
        stamp + "Version: 'linux-x64' 138-7",
        stamp + "GL Vendor     : .*",
        stamp + "GL Renderer   : .*",
        stamp + "GL Version    : .*",
        stamp + R"(display DPI: \d+\.\d\d \d+\.\d\d \d+\.\d\d)",
    };
    for (const std::string& pattern : expected) {
        const std::regex line(pattern);
        bool found = false;
        for (const std::string& l : lines(r.out))
            found = found || std::regex_match(l, line);
        EXPECT_TRUE(found) << "no line matches " << pattern << "\n" << r.out;
    }
}

TEST(ProcessExit, WindowTitleFollowsTheParameters) {
    struct Case {
        std::vector<std::string> args;
        std::string title;
    };
    const std::vector<Case> cases = {
        {{}, "QUVA system v. 138-1"},
        {{"ver_type=3"}, "QUVA system v. 138-3"},
        {{"window_title='Lobby 2'"}, "Lobby 2"},
        {{"window_title=false"}, ""},
    };
    for (const Case& c : cases) {
        WorkFolder folder;
        writeScriptTree(folder, std::string("oxy.log('title=[', oxy.sdl.getWindowTitle(), ']')\n") + kExitNow);
        const ProcessResult r = run(folder, c.args);
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        EXPECT_EQ(countLines(r.out, "title=[" + c.title + "]"), 1) << (c.args.empty() ? "" : c.args[0]) << "\n" << r.out;
    }
}

TEST(ProcessExit, BuildParameterDecidesTheInitScriptsAndRealMode) {
    struct Case {
        std::string build;
        bool debugInit;
        bool realMode;
    };
    // An empty build reads a compiled bundle; the plain-file kinds are these.
    const std::vector<Case> cases = {{"debug", true, false}, {"test", false, false}};
    for (const Case& c : cases) {
        WorkFolder folder;
        writeScriptTree(folder, std::string("oxy.log('real=', tostring(REAL_MODE), ' debug=', tostring(DEBUG_INIT))\n") +
                                    kExitNow);
        folder.write("system/init_debug.lua", "DEBUG_INIT = true\n");
        const ProcessResult r = run(folder, {"build='" + c.build + "'"});
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        const std::string expected = std::string("real=") + (c.realMode ? "true" : "false") +
                                     " debug=" + (c.debugInit ? "true" : "nil");
        EXPECT_EQ(countLines(r.out, expected), 1) << c.build << "\n" << r.out;
    }
}

TEST(ProcessExit, UnusableVideoEndsStartUpWithMinusOneAndUnusableAudioFallsBackToDummy) {
    WorkFolder folder;
    writeScriptTree(folder, kExitNow);
    const ProcessResult noVideo = run(folder, {}, std::chrono::seconds(60), "quva", {{"SDL_VIDEODRIVER", "no-such-driver"}});
    EXPECT_EQ(noVideo.exitCode, kExitMinusOne) << noVideo.out << noVideo.err;
    EXPECT_NE(noVideo.err.find("Unable to initialize video: "), std::string::npos) << noVideo.err;

    const ProcessResult noAudio = run(folder, {}, std::chrono::seconds(60), "quva", {{"SDL_AUDIODRIVER", "no-such-driver"}});
    EXPECT_EQ(noAudio.exitCode, 0) << noAudio.out << noAudio.err;
    EXPECT_NE(noAudio.err.find("Unable to initialize audio: "), std::string::npos) << noAudio.err;
    // The sound system runs on the silent output, which the log says once,
    // in the words of the operator's page.
    const std::string quote = pageQuote("operator.md", "| sound card |", "warning: no audio device");
    int warnings = 0;
    for (const std::string& line : lines(noAudio.out))
        warnings += lineMatchesQuote(line, quote) ? 1 : 0;
    EXPECT_EQ(warnings, 1) << quote << "\n" << noAudio.out;
    EXPECT_EQ(countLines(noAudio.out, "no audio device"), 1) << noAudio.out;
    EXPECT_EQ(countLines(noAudio.out, "Driver: 'dummy' 44100 Hz"), 1) << noAudio.out;
    EXPECT_EQ(countLines(noAudio.out, "SDL_INIT_AUDIO"), 0) << noAudio.out;
}

TEST(ProcessExit, ConfigurationScriptErrorEndsTheProcessWithItsText) {
    WorkFolder folder;
    writeScriptTree(folder, kExitNow, "", "this is not lua\n");
    const ProcessResult r = run(folder, {});
    EXPECT_EQ(r.exitCode, kExitMinusOne) << r.out << r.err;
    EXPECT_NE(r.err.find("config.html"), std::string::npos) << r.err;
}

TEST(ProcessExit, NoMainScriptRaisesTheWarningInsteadOfAWorld) {
    WorkFolder folder;
    folder.write("config.html", "build = 'debug'\n");
    folder.write("system/init.lua", "oxy.log('a world was built')\n");
    folder.write("system/init_debug.lua", "\n");
    // Without a main script the host switches to the message configuration
    // "local_message", whose own main script ends the process here.
    folder.write("local_message.html", "main1 = '/msg/main'\n");
    folder.write("system/main.lua",
                 "return function(name) oxy.log('message for ', oxy.getParameter('current_config')) "
                 "oxy.Run('_exit')() end\n");
    const ProcessResult r = run(folder, {});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(countLines(r.out, "message for local_message"), 1) << r.out;
}

TEST(ProcessExit, MissingMainScriptIsAnErrorLineEvenWithoutMessageConfiguration) {
    WorkFolder folder;
    // A cabinet's rule for the failing switch, not the debug mode's error screen.
    folder.write("config.html", "build = 'debug'\nshow_errors = false\n");
    folder.write("system/init.lua", "\n");
    folder.write("system/init_debug.lua", "\n");
    folder.write("system/main.lua", "return function(name) end\n");
    // The message configuration is not there: its switch fails as a
    // failing frame does, until the third failure ends the process.
    const ProcessResult r = run(folder, {});
    ASSERT_FALSE(r.timedOut) << r.out;
    EXPECT_EQ(r.exitCode, kExitMinusOne) << r.out << r.err;
    EXPECT_EQ(countLines(r.out, "error: Main script not found"), 1) << r.out;
    EXPECT_EQ(countLines(r.out, "rl error: file 'local_message.html' not found"), 3) << r.out;
}

// What the main function is called with, as the running page says: with
// plain script files `main1` itself, with a bundle the name the bundle gives
// its main script ("system/main" for a game the publishing tool published).
TEST(ProcessExit, TheMainFunctionIsCalledWithTheNameTheRunningPageGives) {
    const std::string readme = readText(sourceDir() / "docs/running.md");
    const size_t start = readme.find("- The script tree:");
    ASSERT_NE(start, std::string::npos);
    const std::string paragraph =
        std::regex_replace(readme.substr(start, readme.find("\n- ", start) - start), std::regex(R"(\s+)"), " ");
    const std::string logName = "oxy.log('main called with ', name)\n";

    WorkFolder plain;
    writeScriptTree(plain, logName + kExitNow);
    const ProcessResult files = run(plain, {});
    EXPECT_EQ(countLines(files.out, "main called with /game/main"), 1) << files.out;
    EXPECT_NE(paragraph.find("plain script files instead, and the name is `main1` itself"), std::string::npos)
        << paragraph;

    WorkFolder work;
    writeText(work.path() / "game/config.html", "main1 = \"000000000000b0b1\"\nbuild = \"\"\n");
    writeText(work.path() / "game/system/init.lua", "\n");
    writeText(work.path() / "game/system/main.lua", "return function(name)\n" + logName + kExitNow + "\nend\n");
    const ProcessResult published =
        run(work, {"game", "published"}, std::chrono::seconds(60), "../tools/make_game_bundle");
    ASSERT_EQ(published.exitCode, 0) << published.err;
    WorkFolder terminal;
    terminal.copyFrom(work.path() / "published");
    const ProcessResult bundled = run(terminal, {}, std::chrono::seconds(120));
    EXPECT_EQ(bundled.exitCode, 0) << bundled.out << bundled.err;
    EXPECT_EQ(countLines(bundled.out, "main called with system/main"), 1) << bundled.out;
    EXPECT_NE(paragraph.find("the name is the one the bundle gives its main script: \"system/main\" for a game that "
                             "`make_game_bundle` published"),
              std::string::npos)
        << paragraph;
}

}  // namespace

// A script's os.exit, from either world and however many at once, ends the
// terminal once and in order, as the operator's stop does: the script's code
// after the call does not run, every thread is joined, the services are
// released (the accounting memory among them) and the process exits with the
// code the script gave. The credit booked before the exit is in the
// accounting memory of the next process.
TEST(ProcessExit, AScriptsOsExitEndsTheTerminalOnceInOrderWithItsCode) {
    struct Case {
        const char* label;
        std::string mainBody;
        std::map<std::string, std::string> files;
        int exitCode;
        std::vector<std::string> neverLogged;
    };
    // A thread that works without a pause, and one that leaves at once.
    const std::string worker =
        "oxy.share.get('w').working = true\n"
        "local s = 0 for i = 1, 2e8 do s = s + math.random(1, 10) end\n"
        "oxy.log('the worker finished')\n";
    const std::string leaver =
        "oxy.log('the leaver started')\n"
        "oxy.sleep(300)\n"
        "pcall(os.exit, 3)\n"
        "oxy.log('the leaver went on')\n";
    // Two threads that call os.exit once both are ready. Each says so under
    // a key of its own: a count both add to could lose one of the two and
    // never open the gate.
    const auto racer = [](const std::string& key) {
        return "local gate = oxy.share.get('gate')\n"
               "gate." + key + " = true\n"
               "while not gate.go do oxy.sleep(1) end\n"
               "os.exit(5)\n";
    };
    const std::string onUpdate = "oxy.getAppEvents():addOnUpdate(function()\n";
    const std::vector<Case> cases = {
        {"the main world while a script thread works",
         "oxy.os.Thread('/game/worker')\n" + onUpdate +
             "  if oxy.share.get('w').working then pcall(os.exit, 3) oxy.log('the main world went on') end\n"
             "end)",
         {{"game/worker.lua", worker}}, 3, {"the main world went on", "the worker finished"}},
        {"a script thread while the main world works",
         "oxy.os.Thread('/game/leaver')\n" + onUpdate +
             "  local s = 0 for i = 1, 200000 do s = s + math.random(1, 10) end\n"
             "end)",
         {{"game/leaver.lua", leaver}}, 3, {"the leaver went on"}},
        {"a script thread while the main world only draws", "oxy.os.Thread('/game/leaver')",
         {{"game/leaver.lua", leaver}}, 3, {"the leaver went on"}},
        {"two script threads at once",
         "oxy.os.Thread('/game/racer1')\noxy.os.Thread('/game/racer2')\n" + onUpdate +
             "  local gate = oxy.share.get('gate')\n"
             "  if gate.ready1 and gate.ready2 then gate.go = true end\n"
             "end)",
         {{"game/racer1.lua", racer("ready1")}, {"game/racer2.lua", racer("ready2")}}, 5, {}},
        {"the main world with the service screen, looping tweens and particles on the stage",
         "local stage = oxy.getStage()\n"
         "oxy.ImGuiActor():setParent(stage)\n"
         "local mover = oxy.Actor():setParent(stage)\n"
         "mover:addTween(oxy.Actor.TweenX(300):setDuration(200):setLoops(-1))\n"
         "local sparks = oxy.Particles(nil, 500):setParent(stage)\n"
         "sparks:setEmissionRate(2000):setEmitterLifetime(-1):setParticleLifetime(0.5):start()\n"
         "local frames = 0\n" + onUpdate +
             "  frames = frames + 1\n"
             "  if frames == 10 then os.exit(0, true) end\n"
             "end)",
         {}, 0, {}},
        {"a coroutine the main script resumes",
         "local body = coroutine.wrap(function() os.exit(4) end)\n"
         "pcall(body)\n"
         "oxy.log('the main script went on')",
         {}, 4, {"the main script went on"}},
        {"the main script's own text", "",
         {{"system/main.lua", "sram.incCredit(10, sram.CreditFrom.bill)\nos.exit(6)\n"
                              "return function(name) oxy.log('the main function ran') end\n"}},
         6, {"the main function ran"}},
        {"the first script", "oxy.log('the main function ran')",
         {{"system/init.lua", "sram.incCredit(10, sram.CreditFrom.bill)\nos.exit(7)\n"}}, 7,
         {"the main function ran"}},
        {"false", "os.exit(false)", {}, 1, {}},
        {"-1", "os.exit(-1)", {}, kExitMinusOne, {}},
    };
    for (const Case& c : cases) {
        WorkFolder folder;
        // Where a case gives a script of its own, that script books the credit.
        const bool ownBooking = c.files.count("system/main.lua") || c.files.count("system/init.lua");
        writeScriptTree(folder, (ownBooking ? "" : "sram.incCredit(10, sram.CreditFrom.bill)\n") + c.mainBody);
        for (const auto& [name, text] : c.files)
            folder.write(name, text);
        const ProcessResult r = run(folder, {}, std::chrono::seconds(60), "quva_probe", {{"QUVA_PROBE", "threads"}});
        ASSERT_FALSE(r.timedOut) << c.label << "\n" << r.out;
        EXPECT_EQ(r.signal, 0) << c.label << ": ended by " << strsignal(r.signal) << "\n" << r.out << r.err;
        EXPECT_EQ(r.exitCode, c.exitCode) << c.label << "\n" << r.out << r.err;
        EXPECT_EQ(countLines(r.out, "stopped by the script's os.exit: ending in order (exit code " +
                                        std::to_string(c.exitCode) + ")"),
                  1)
            << c.label << "\n" << r.out;
        EXPECT_EQ(countLines(r.out, "rl error"), 0) << c.label << "\n" << r.out;
        EXPECT_EQ(countLines(r.out, "service release: accounting memory"), 1) << c.label << "\n" << r.out;
        EXPECT_EQ(countLines(r.out, "probe: threads at exit=1"), 1) << c.label << "\n" << r.out;
        for (const std::string& line : c.neverLogged)
            EXPECT_EQ(countLines(r.out, line), 0) << c.label << "\n" << r.out;
        if (c.files.count("game/leaver.lua"))
            EXPECT_EQ(countLines(r.out, "the leaver started"), 1) << c.label << ": the thread ran again\n" << r.out;

        writeScriptTree(folder, "oxy.log('credit kept ', sram.getCredit())\n" + std::string(kExitNow));
        const ProcessResult next = run(folder, {});
        EXPECT_EQ(next.exitCode, 0) << c.label << "\n" << next.out << next.err;
        EXPECT_EQ(countLines(next.out, "credit kept 10"), 1) << c.label << "\n" << next.out;
    }
}

TEST(ProcessExit, AnOsExitCodeThatIsNoIntegerRaisesAndEndsNothing) {
    WorkFolder folder;
    writeScriptTree(folder, "for _, code in ipairs({{}, 'three', 2.5}) do\n"
                            "  local ok, message = pcall(os.exit, code)\n"
                            "  oxy.log('refused: ', tostring(not ok), ' ', message)\n"
                            "end\n" +
                                std::string(kExitNow));
    const ProcessResult r = run(folder, {});
    ASSERT_FALSE(r.timedOut) << r.out;
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(countLines(r.out, "refused: true bad argument #1 to 'os.exit' (number expected, got table)"), 1) << r.out;
    EXPECT_EQ(countLines(r.out, "refused: true bad argument #1 to 'os.exit' (number expected, got string)"), 1) << r.out;
    EXPECT_EQ(countLines(r.out, "refused: true bad argument #1 to 'os.exit' (number has no integer representation)"), 1)
        << r.out;
    EXPECT_EQ(countLines(r.out, "ending in order"), 0) << r.out;
}
