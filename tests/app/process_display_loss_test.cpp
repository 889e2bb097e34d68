// A display server that goes away under the running terminal (it crashed,
// or the cabinet's display manager restarted it): the terminal ends by
// itself, at once, with its own exit code and a line saying why, instead of
// crashing in Xlib's exit or hanging.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstring>
#include <map>
#include <string>

#include "app/host_display_loss.h"
#include "tests/app/process_runner.h"
#include "tests/support/virtual_x.h"

namespace {

using namespace process_test;

TEST(ProcessDisplayLoss, TheTerminalEndsByItselfWithItsExitCodeWhenTheXServerGoes) {
    struct Case {
        const char* label;
        bool demo;           // else a script that only logs and idles
        bool serviceScreen;  // the demo's ImGui service screen open (F3)
        int serverKill;      // SIGKILL: the server crashed; SIGTERM: it was shut down
    };
    const Case cases[] = {
        {"idle script, server crashed", false, false, SIGKILL},
        {"demo, server crashed", true, false, SIGKILL},
        {"demo, server shut down", true, false, SIGTERM},
        {"demo with the service screen open, server crashed", true, true, SIGKILL},
    };
    for (const Case& c : cases) {
        test_support::VirtualX x;
        ASSERT_FALSE(x.display().empty()) << c.label << ": Xvfb did not start";
        WorkFolder folder;
        std::string running;
        if (c.demo) {
            copyPublishedDemo(folder);
            running = "demo: pictures and title from the bundle shown";
        } else {
            writeScriptTree(folder, "oxy.log('running')");
            running = "running";
        }
        std::map<std::string, std::string> env = {{"SDL_VIDEODRIVER", "x11"}, {"DISPLAY", x.display()}};
        std::string program = "quva";
        if (c.serviceScreen) {
            // The probe presses F3 and, frames later, names the ImGui windows drawn.
            program = "quva_probe";
            env.insert({{"QUVA_PROBE", "readback"}, {"QUVA_PROBE_PRESS", "F3"}, {"QUVA_PROBE_FRAME", "60"}});
            running = "probe: imgui window 'Service (F3 closes)' at ";
        }
        Child child(folder, {}, program, env);
        ASSERT_TRUE(child.waitForOutput(running, std::chrono::seconds(120))) << c.label;
        x.kill(c.serverKill);
        const ProcessResult r = child.wait(std::chrono::seconds(120));
        ASSERT_FALSE(r.timedOut) << c.label << ": still running\n" << r.out << r.err;
        EXPECT_EQ(r.signal, 0) << c.label << ": ended by " << strsignal(r.signal) << "\n" << r.out << r.err;
        EXPECT_EQ(r.exitCode, host::kDisplayLostExitCode) << c.label << "\n" << r.out << r.err;
        EXPECT_EQ(countLines(r.out, ";ERROR;display lost: connection to X server \"" + x.display() + "\" broken"),
                  1)
            << c.label << "\n" << r.out;
    }
}

}  // namespace
