// An update under a real supervisord, with the operator page's own program
// section: the process supervisord started follows the update's new build,
// so supervisord's stop stops the new build, a crash of the new build is an
// unexpected end that is restarted (and starts the staged build again), and
// its clean end is an expected one; every booking told made is there at
// each next start. A start that fails at once (no data folder) is retried
// and ends FATAL, as the page says.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstring>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "tests/app/process_runner.h"
#include "tests/app/staged_update.h"
#include "tests/support/manual_blocks.h"

namespace {

using namespace process_test;

const char* const kSupervisord = "/usr/bin/supervisord";
const char* const kSupervisorctl = "/usr/bin/supervisorctl";

// The new build's game: books until the file "end" is there, saying each
// booking once it was told made.
const char* const kBooker =
    "oxy.log('start credit=', sram.getCredit())\n"
    "while not io.open('end') do\n"
    "  if sram.incCredit(1, sram.CreditFrom.key) then oxy.log('booked credit=', sram.getCredit()) end\n"
    "  oxy.sleep(50)\n"
    "end\n"
    "oxy.log('end credit=', sram.getCredit())\n"
    "oxy.Run('_exit')()";

// The number after the last `key` in the text, or -1.
long lastNumberAfter(const std::string& text, const std::string& key) {
    long number = -1;
    for (const std::string& line : lines(text))
        if (const size_t at = line.find(key); at != std::string::npos)
            number = std::stol(line.substr(at + key.size()));
    return number;
}

// The page's program section as the key=value lines it holds, in order.
std::vector<std::pair<std::string, std::string>> pageSection() {
    std::vector<std::pair<std::string, std::string>> entries;
    for (const std::string& line : lines(test_support::manualBlock("operator.md", "operator-supervisord")))
        if (const size_t equals = line.find('='); equals != std::string::npos && line[0] != '[')
            entries.emplace_back(line.substr(0, equals), line.substr(equals + 1));
    return entries;
}

// A program section: the page's, with the command, the folder, the
// environment and the output file of this test (and no user to switch to).
std::string programSection(const std::string& name, const std::string& command, const WorkFolder& folder,
                           const std::string& environment) {
    const std::map<std::string, std::string> own{
        {"command", command},
        {"directory", folder.path().string()},
        {"environment", environment},
        {"stdout_logfile", (folder.path() / (name + ".log")).string()},
    };
    std::string text = "[program:" + name + "]\n";
    for (const auto& [key, value] : pageSection()) {
        if (key == "user" || (key == "environment" && environment.empty()))
            continue;
        text += key + "=" + (own.count(key) ? own.at(key) : value) + "\n";
    }
    return text;
}

// supervisord with a configuration and a socket of its own in the work
// folder; its processes get this test's environment (HOME, the data
// folder, SDL's drivers). Ended with everything it started.
class Supervisor {
public:
    Supervisor(const WorkFolder& folder, const std::string& programs) : _folder(folder) {
        const std::string at = folder.path().string();
        folder.write("supervisord.conf", "[unix_http_server]\nfile=" + at + "/supervisor.sock\n"
                                         "[supervisord]\nlogfile=" + at + "/supervisord.log\npidfile=" + at +
                                             "/supervisord.pid\nchildlogdir=" + at + "\nnodaemon=true\nloglevel=info\n"
                                             "[rpcinterface:supervisor]\nsupervisor.rpcinterface_factory = "
                                             "supervisor.rpcinterface:make_main_rpcinterface\n"
                                             "[supervisorctl]\nserverurl=unix://" + at + "/supervisor.sock\n" +
                                             programs);
        _daemon = std::make_unique<Child>(folder, std::vector<std::string>{"-c", at + "/supervisord.conf"},
                                          kSupervisord, std::map<std::string, std::string>{}, "supervisord");
    }
    ~Supervisor() {
        _daemon->signal(SIGTERM);
        _daemon->wait(std::chrono::seconds(60));
    }

    std::string log() const { return _folder.read("supervisord.log"); }
    // Waits until supervisord's log holds `count` lines with the text.
    bool waitForLog(const std::string& text, int count = 1) const {
        return waitUntil([&] { return countLines(log(), text) >= count; });
    }
    ProcessResult control(const std::vector<std::string>& command) const {
        std::vector<std::string> args{"-c", (_folder.path() / "supervisord.conf").string()};
        args.insert(args.end(), command.begin(), command.end());
        return run(_folder, args, std::chrono::seconds(60), kSupervisorctl);
    }
    bool waitForState(const std::string& program, const std::string& state) const {
        return waitUntil([&] { return control({"status", program}).out.find(" " + state + " ") != std::string::npos; });
    }

private:
    const WorkFolder& _folder;
    std::unique_ptr<Child> _daemon;
};

TEST(ProcessSupervisor, AnUpdateIsFollowedFromTheOldBuildsEndToTheNewBuildsAndNothingBookedIsLost) {
    ASSERT_TRUE(fs::exists(kSupervisord)) << "Debian's supervisor is not installed (scripts/packages.txt)";
    update_test::UpdateKeys keys;
    ASSERT_TRUE(keys.made());
    WorkFolder folder;
    writeScriptTree(folder, kBooker);
    folder.write("plain", "a file, not a folder");
    // The new build is of the same number as the old one: with another
    // variant its updater neither starts nor deletes the old one's staged
    // build, which it finds signed with a key it has not.
    const fs::path program = installProgram(folder, "terminal");
    stageBuildOf(folder, keys, program, ". ver_type=2");
    // supervisord splits the command as a shell would: the key's Lua text
    // keeps its quotes inside double ones.
    const std::string command =
        program.string() + " waitUpdate=true update_public_key=\"'" + keys.publicDerFile().string() + "'\"";
    ASSERT_NE(command.find("waitUpdate=true"), std::string::npos);
    const Supervisor supervisor(folder, programSection("terminal", command, folder, "") +
                                            programSection("nofolder", program.string(), folder,
                                                           "XDG_DATA_HOME=\"" + (folder.path() / "plain/xdg").string() + "\""));
    const auto output = [&] { return folder.read("terminal.log"); };
    const auto booked = [&] { return lastNumberAfter(output(), "booked credit="); };

    // An update at the start: the process supervisord started stays, and is RUNNING.
    ASSERT_TRUE(supervisor.waitForLog("success: terminal entered RUNNING state")) << supervisor.log() << output();
    ASSERT_TRUE(waitUntil([&] { return booked() >= 3; })) << output();
    EXPECT_EQ(countLines(output(), "update: build 139 runs in place of this one, which ends when it ends, with its exit code"), 1)
        << output();

    // The stop stops the new build, in order: STOPPED, and the next start
    // finds the last booking.
    ASSERT_EQ(supervisor.control({"stop", "terminal"}).exitCode, 0) << supervisor.log();
    EXPECT_TRUE(supervisor.waitForState("terminal", "STOPPED")) << supervisor.log();
    EXPECT_EQ(countLines(supervisor.log(), "stopped: terminal (exit status 0)"), 1) << supervisor.log();
    EXPECT_EQ(countLines(output(), "update: SIGTERM passed on to build 139"), 1) << output();
    const long beforeStop = booked();
    ASSERT_EQ(supervisor.control({"start", "terminal"}).exitCode, 0) << supervisor.log() << output();
    ASSERT_TRUE(waitUntil([&] { return countLines(output(), "start credit=") == 2; })) << output();
    // The stop may end the game between a booking's commit and its line, as
    // the crash below may.
    const long afterStop = lastNumberAfter(output(), "start credit=");
    EXPECT_TRUE(afterStop == beforeStop || afterStop == beforeStop + 1)
        << "told " << beforeStop << ", found " << afterStop << "\n" << output();

    // A crash of the new build is an unexpected end, and restarted.
    ASSERT_TRUE(waitUntil([&] { return booked() >= afterStop + 3; })) << output();
    const long newBuild = lastNumberAfter(output(), "update: this process has let go of the terminal for build 139 (pid ");
    ASSERT_GT(newBuild, 0) << output();
    ASSERT_EQ(kill(static_cast<pid_t>(newBuild), SIGKILL), 0) << newBuild << " " << std::strerror(errno) << "\n" << output();
    ASSERT_TRUE(supervisor.waitForLog("exited: terminal (exit status 137; not expected)")) << supervisor.log();
    ASSERT_TRUE(waitUntil([&] { return countLines(output(), "start credit=") == 3; })) << output();
    const long beforeCrash = lastNumberAfter(output().substr(0, output().rfind("start credit=")), "booked credit=");
    const long afterCrash = lastNumberAfter(output(), "start credit=");
    EXPECT_TRUE(afterCrash == beforeCrash || afterCrash == beforeCrash + 1)
        << "told " << beforeCrash << ", found " << afterCrash << "\n" << output();
    EXPECT_TRUE(supervisor.waitForLog("success: terminal entered RUNNING state", 3)) << supervisor.log();

    // The new build's clean end is an expected one: EXITED, not started again.
    ASSERT_TRUE(waitUntil([&] { return booked() >= afterCrash + 3; })) << output();
    folder.write("end", "");
    EXPECT_TRUE(supervisor.waitForLog("exited: terminal (exit status 0; expected)")) << supervisor.log();
    EXPECT_TRUE(supervisor.waitForState("terminal", "EXITED")) << supervisor.log();
    EXPECT_EQ(countLines(supervisor.log(), "spawned: 'terminal'"), 3) << supervisor.log();
    const long atEnd = lastNumberAfter(output(), "end credit=");
    EXPECT_EQ(atEnd, booked()) << output();

    // A start that fails at once, whatever its code, ends FATAL.
    EXPECT_TRUE(supervisor.waitForState("nofolder", "FATAL")) << supervisor.log();
    EXPECT_GE(countLines(supervisor.log(), "exited: nofolder (exit status 4; not expected)"), 1) << supervisor.log();

    // What the supervised terminal booked is what the next start finds.
    const ProcessResult next = run(folder, {}, std::chrono::seconds(60), program.string());
    EXPECT_EQ(lastNumberAfter(next.out, "start credit="), atEnd) << next.out;
}

}  // namespace

namespace {

// The pid that `supervisorctl status` gives the program, or 0.
pid_t supervisedPid(const Supervisor& supervisor, const std::string& program) {
    const std::string status = supervisor.control({"status", program}).out;
    const size_t at = status.find(" pid ");
    return at == std::string::npos ? 0 : static_cast<pid_t>(std::stol(status.substr(at + 5)));
}

// Two updates in a row, under a section without `waitUpdate`: the process
// supervisord shows RUNNING follows the run because supervisord started it,
// so the build that books is the third, its child once the second has
// handed over and ended, and its lines, its stop's too, reach supervisord's
// log file.
TEST(ProcessSupervisor, TwoUpdatesInARowStayInsideTheSupervisedProcess) {
    ASSERT_TRUE(fs::exists(kSupervisord)) << "Debian's supervisor is not installed (scripts/packages.txt)";
    update_test::UpdateKeys keys;
    ASSERT_TRUE(keys.made());
    WorkFolder folder;
    writeScriptTree(folder, kBooker);
    const fs::path program = installProgram(folder, "terminal");
    const std::string key = "update_public_key=\"'" + keys.publicDerFile().string() + "'\"";
    stageChainStep(folder, keys, program, 1, 2, key);
    stageChainStep(folder, keys, program, 2, 3, "");
    const std::string command = program.string() + " " + key;
    const Supervisor supervisor(folder, programSection("terminal", command, folder, ""));
    const auto output = [&] { return folder.read("terminal.log"); };
    const auto booked = [&] { return lastNumberAfter(output(), "booked credit="); };

    ASSERT_TRUE(supervisor.waitForLog("success: terminal entered RUNNING state")) << supervisor.log() << output();
    ASSERT_TRUE(waitUntil([&] { return booked() >= 3; })) << output();
    const pid_t first = supervisedPid(supervisor, "terminal");
    const pid_t second = pidIn(folder, "build2.pid");
    const pid_t third = pidIn(folder, "build3.pid");
    ASSERT_GT(first, 0) << supervisor.control({"status"}).out;
    EXPECT_TRUE(waitUntil([&] { return processGone(second); })) << output();
    EXPECT_EQ(parentOf(third), first);
    EXPECT_EQ(countLines(output(), "runs in place of this one, which ends when it ends, with its exit code"), 1)
        << output();
    EXPECT_EQ(countLines(output(), "update: build 139 (pid " + std::to_string(second) +
                                       "), which handed the terminal over, ended with exit code 0"),
              1)
        << output();

    ASSERT_EQ(supervisor.control({"stop", "terminal"}).exitCode, 0) << supervisor.log();
    EXPECT_TRUE(supervisor.waitForState("terminal", "STOPPED")) << supervisor.log();
    EXPECT_EQ(countLines(supervisor.log(), "stopped: terminal (exit status 0)"), 1) << supervisor.log();
    EXPECT_TRUE(processGone(third));
    // The last build's stop and the follower's end, in supervisord's file.
    EXPECT_EQ(countLines(output(), "stopped by the operator (SIGTERM): ending in order"), 1) << output();
    EXPECT_EQ(countLines(output(), "update: build 140 (pid " + std::to_string(third) +
                                       ") ended with exit code 0; this process ends with it"),
              1)
        << output();
    const long told = booked();
    folder.write("end", "");
    const ProcessResult next = run(folder, {".", "ver_type=3"}, std::chrono::seconds(60), program.string());
    const long found = lastNumberAfter(next.out, "start credit=");
    EXPECT_TRUE(found == told || found == told + 1) << "told " << told << ", found " << found << "\n" << next.out;
}

}  // namespace

namespace {

// A section of a page as written, for this test's folder: the page's
// program path is the build's, its folder and output file the test's, and
// neither a user to switch to nor the page's environment (the test's own,
// which supervisord passes on, holds HOME and the data folder).
std::string pageSectionFor(const std::string& page, const std::string& block, const fs::path& program,
                           const WorkFolder& folder, const std::string& name, const std::string& extra) {
    std::string text;
    for (std::string line : lines(test_support::manualBlock(page, block))) {
        const std::string key = line.substr(0, line.find('='));
        if (key == "user" || key == "environment")
            continue;
        if (key == "directory")
            line = "directory=" + folder.path().string();
        else if (key == "stdout_logfile")
            line = "stdout_logfile=" + (folder.path() / (name + ".log")).string();
        else if (key == "command")
            line = "command=" + program.string() + line.substr(line.find(' ')) + extra;
        text += line + "\n";
    }
    return text;
}

// The top screen's page section as written beside the game's: supervisord
// starts it as a top screen (not as a second game, which the single-instance
// lock would refuse until FATAL), it finds the game and runs on.
TEST(ProcessSupervisor, ThePagesTopScreenSectionStartsATopScreenBesideTheGame) {
    ASSERT_TRUE(fs::exists(kSupervisord)) << "Debian's supervisor is not installed (scripts/packages.txt)";
    const std::string section = test_support::manualBlock("top_screen.md", "top-screen-supervisord");
    ASSERT_NE(section.find("/opt/quva/quva "), std::string::npos) << section;
    WorkFolder folder;
    const fs::path program = installProgram(folder, "terminal");
    // The game in the folder, the top screen in a folder of its own.
    folder.write("config.html", "main1 = '/game/main'\nbuild = build or 'debug'\n");
    folder.write("system/init.lua", "\n");
    folder.write("system/init_debug.lua", "\n");
    folder.write("system/main.lua", test_support::manualBlock("top_screen.md", "top-screen-game"));
    folder.write("top/config-2.html", "main1 = '/game/main'\nbuild = build or 'debug'\n");
    folder.write("top/system/init.lua", "\n");
    folder.write("top/system/init_debug.lua", "\n");
    folder.write("top/system/main.lua", test_support::manualBlock("top_screen.md", "top-screen-main"));
    const std::string port = " top_port=" + std::to_string(freePort());
    std::string topSection = pageSectionFor("top_screen.md", "top-screen-supervisord", program, folder, "top_screen", port);
    const std::string topFolder = "directory=" + (folder.path() / "top").string();
    topSection.replace(topSection.find("directory="), topSection.find('\n', topSection.find("directory=")) -
                                                            topSection.find("directory="),
                       topFolder);
    const Supervisor supervisor(folder, pageSectionFor("operator.md", "operator-supervisord", program, folder,
                                                       "terminal", port) +
                                            topSection);
    const auto top = [&] { return folder.read("top_screen.log"); };

    ASSERT_TRUE(waitUntil([&] { return top().find("top screen: the game's credit is 0") != std::string::npos; }))
        << supervisor.log() << top() << folder.read("terminal.log");
    EXPECT_EQ(countLines(top(), "is the game's: a top screen's process (top_screen_server 'top')"), 1) << top();
    EXPECT_EQ(countLines(top(), "The application is already running"), 0) << top();
    EXPECT_TRUE(supervisor.waitForLog("success: top_screen entered RUNNING state")) << supervisor.log();
    EXPECT_TRUE(supervisor.waitForState("terminal", "RUNNING")) << supervisor.log();
    EXPECT_EQ(countLines(supervisor.log(), "spawned: 'top_screen'"), 1) << supervisor.log();

    ASSERT_EQ(supervisor.control({"stop", "top_screen", "terminal"}).exitCode, 0) << supervisor.log();
    EXPECT_EQ(countLines(supervisor.log(), "stopped: top_screen (exit status 0)"), 1) << supervisor.log();
    EXPECT_EQ(countLines(supervisor.log(), "stopped: terminal (exit status 0)"), 1) << supervisor.log();
}

}  // namespace
