// A configuration downloaded from the terminal's server counts as one read
// from its working folder does: the window takes the size it gives.
#include <gtest/gtest.h>

#include "tests/app/process_runner.h"
#include "tests/support/http/loopback_server.h"

namespace {

using namespace process_test;

// Runs the terminal twice with the same configuration text, first fetched from a loopback server,
// then from its own folder; a main script logs the window's size and exits, so both runs must
// print the same line.
TEST(ProcessDownloadedConfiguration, TheWindowTakesTheSizeItGives) {
    WorkFolder served;
    const std::string configuration = "main1 = '/game/main'\nbuild = 'debug'\nscreenW = 333\nscreenH = 222\n";
    served.write("config.html", configuration);
    http_test::LoopbackServer server(served.path().string());
    ASSERT_TRUE(server.started());
    for (const bool downloaded : {true, false}) {
        SCOPED_TRACE(downloaded ? "downloaded" : "read from the working folder");
        WorkFolder terminal;
        terminal.write("system/init.lua", "\n");
        terminal.write("system/init_debug.lua", "\n");
        terminal.write("system/main.lua",
                       "return function()\n"
                       "    local w, h = oxy.sdl.getWindowSize()\n"
                       "    oxy.log('window: ', w, ' x ', h)\n"
                       "    oxy.Run('_exit')()\n"
                       "end\n");
        // The first pass has no config.html on disk, so 333 x 222 can only come from the server.
        if (downloaded)
            terminal.write("config.local", "data_location = '" + server.url("/files/") + "'\nallow_plain_http = true\n");
        else
            terminal.write("config.html", configuration);
        // The arguments ask for 640 x 480, so the expected line also shows that the
        // configuration's size wins over them.
        const ProcessResult r = run(terminal, {"screenW=640", "screenH=480"}, std::chrono::seconds(60));
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        EXPECT_EQ(countLines(r.out, "window: 333 x 222"), 1) << r.out;
    }
    // Counted after both passes: one fetch by the first, none by the second.
    EXPECT_EQ(server.count("/files/config.html"), 1);
}

}  // namespace
