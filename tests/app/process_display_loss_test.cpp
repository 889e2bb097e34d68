// A display server that goes away under the running terminal (it crashed,
// or the cabinet's display manager restarted it): the terminal ends by
// itself, at once, with its own exit code and a line saying why, instead of
// crashing in Xlib's exit or hanging.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <string>

#include "app/host_display_loss.h"
#include "tests/app/process_runner.h"

namespace {

using namespace process_test;

// An X server of the test's own, on a display number it finds free itself
// (-displayfd), until killed or the end of the object.
class VirtualDisplay {
public:
    VirtualDisplay() {
        int ready[2];
        if (pipe(ready) != 0)
            return;
        const std::string fd = std::to_string(ready[1]);
        _pid = fork();
        if (_pid == 0) {
            close(ready[0]);
            const int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, 1);
            dup2(quiet, 2);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "800x600x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ready[1]);
        // The number followed by a line feed, once the server takes clients.
        std::string number;
        pollfd wait{ready[0], POLLIN, 0};
        while (_pid > 0 && poll(&wait, 1, 60000) == 1) {
            char c = 0;
            if (read(ready[0], &c, 1) != 1 || c == '\n')
                break;
            number += c;
        }
        close(ready[0]);
        if (!number.empty())
            _name = ":" + number;
    }
    ~VirtualDisplay() { kill(SIGKILL); }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // Empty when the server did not start.
    const std::string& name() const { return _name; }

    void kill(int number) {
        if (_pid <= 0)
            return;
        ::kill(_pid, number);
        int status = 0;
        waitpid(_pid, &status, 0);
        _pid = -1;
    }

private:
    pid_t _pid = -1;
    std::string _name;
};

TEST(ProcessDisplayLoss, TheTerminalEndsByItselfWithItsExitCodeWhenTheXServerGoes) {
    struct Case {
        const char* label;
        bool demo;        // else a script that only logs and idles
        bool serviceScreen;  // the demo's ImGui service screen open (F3)
        int serverKill;   // SIGKILL: the server crashed; SIGTERM: it was shut down
    };
    const Case cases[] = {
        {"idle script, server crashed", false, false, SIGKILL},
        {"demo, server crashed", true, false, SIGKILL},
        {"demo, server shut down", true, false, SIGTERM},
        {"demo with the service screen open, server crashed", true, true, SIGKILL},
    };
    for (const Case& c : cases) {
        VirtualDisplay display;
        ASSERT_FALSE(display.name().empty()) << c.label << ": Xvfb did not start";
        WorkFolder folder;
        std::string running;
        if (c.demo) {
            folder.copyFrom(publishedDemo());
            running = "demo: pictures and title from the bundle shown";
        } else {
            writeScriptTree(folder, "oxy.log('running')");
            running = "running";
        }
        std::map<std::string, std::string> env = {{"SDL_VIDEODRIVER", "x11"}, {"DISPLAY", display.name()}};
        std::string program = "quva";
        if (c.serviceScreen) {
            // The probe presses F3 and, frames later, names the ImGui windows drawn.
            program = "quva_probe";
            env.insert({{"QUVA_PROBE", "readback"}, {"QUVA_PROBE_PRESS", "F3"}, {"QUVA_PROBE_FRAME", "60"}});
            running = "probe: imgui window 'Service (F3 closes)' at ";
        }
        Child child(folder, {}, program, env);
        ASSERT_TRUE(child.waitForOutput(running, std::chrono::seconds(120))) << c.label;
        display.kill(c.serverKill);
        const ProcessResult r = child.wait(std::chrono::seconds(120));
        ASSERT_FALSE(r.timedOut) << c.label << ": still running\n" << r.out << r.err;
        EXPECT_EQ(r.signal, 0) << c.label << ": ended by " << strsignal(r.signal) << "\n" << r.out << r.err;
        EXPECT_EQ(r.exitCode, host::kDisplayLostExitCode) << c.label << "\n" << r.out << r.err;
        EXPECT_EQ(countLines(r.out, ";ERROR;display lost: connection to X server \"" + display.name() + "\" broken"),
                  1)
            << c.label << "\n" << r.out;
    }
}

}  // namespace
