// A game's second version reaches a terminal that downloaded the first:
// published over the first on its server under a main1 of its own, with a
// picture changed under its name (its file's size kept), the terminal that
// kept the first version's files in its data folder fetches the new bundle
// and the new picture, and draws it.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>

#include "tests/app/process_runner.h"
#include "tests/app/published_game.h"
#include "tests/support/http/loopback_server.h"
#include "tools/bundle_writer/bundle_content.h"

namespace {

using namespace process_test;

// The game: its one picture over the whole stage once it has arrived.
void writeVersion(const WorkFolder& work, const std::string& main1, uint32_t colour) {
    work.write("game/config.html", "main1 = \"" + main1 + "\"\nbuild = \"\"\n");
    work.write("game/system/init.lua", "oxy.setClearColor(0x000000FF)\n");
    work.write("game/art/a.tga", bundle_writer::tgaSolid(8, 4, colour));
    work.write("game/system/main.lua",
               "return function()\n"
               "    local stage = oxy.getStage()\n"
               "    local picture = oxy.ResAnim(\"/art/a.tga\")\n"
               "    oxy.loader.start()\n"
               "    local shown = false\n"
               "    oxy.getAppEvents():addOnUpdate(function()\n"
               "        if shown or not oxy.loader.getProgress().loaderReady then return end\n"
               "        shown = true\n"
               "        oxy.Sprite(picture):setScale(stage:getW() / 8, stage:getH() / 4):setParent(stage)\n"
               "    end)\n"
               "end\n");
}

// The terminal started on the server's folder, as the read-back probe,
// until it has drawn: the probe's line of the stage's middle.
std::string drawnPixel(const WorkFolder& terminal, const std::string& run) {
    Child child(terminal, {}, "quva_probe",
                {{"QUVA_PROBE", "readback"}, {"QUVA_PROBE_FRAME", "60"}, {"QUVA_PROBE_POINTS", "100,100"}}, run);
    const bool drawn = child.waitForOutput("probe: pixel 100,100 = ", std::chrono::seconds(120));
    child.signal(SIGTERM);
    const ProcessResult r = child.wait();
    EXPECT_TRUE(drawn) << r.out << r.err;
    for (const std::string& line : lines(r.out))
        if (const size_t at = line.find("pixel 100,100 = "); at != std::string::npos)
            return line.substr(at + 16);
    return "(not drawn)";
}

TEST(PublishedSecondVersion, ATerminalThatKeptTheFirstDrawsTheSecond) {
    WorkFolder work, terminal;
    writeVersion(work, "000000000000b0b0", 0xFF0000FF);
    ASSERT_EQ(run(work, {"game", "served"}, std::chrono::seconds(60), kGameBundleTool).exitCode, 0);
    const uint16_t port = freePort();
    http_test::LoopbackServer server((work.path() / "served").string(), port);
    ASSERT_TRUE(server.started());
    terminal.write("config.local", "data_location = 'http://127.0.0.1:" + std::to_string(port) +
                                       "/files/'\nallow_plain_http = true\n");
    EXPECT_EQ(drawnPixel(terminal, "first"), "255 0 0");

    writeVersion(work, "000000000000b0b1", 0x00FF00FF);
    const ProcessResult second = run(work, {"game", "served"}, std::chrono::seconds(60), kGameBundleTool);
    ASSERT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(drawnPixel(terminal, "second"), "0 255 0");
}

// A version published while the terminal runs is taken at the next switch,
// not only at the next start: the switch back to `config` downloads the
// configuration again, and with it the new bundle. The number handed over
// comes back by value, 1530 as a float.
void writeSwitchingVersion(const WorkFolder& work, const std::string& main1, const std::string& version) {
    work.write("game/config.html", "main1 = \"" + main1 + "\"\nbuild = \"\"\n");
    work.write("game/bonus.html", "main1 = \"" + main1 + "\"\nbuild = \"\"\n");
    work.write("game/system/init.lua", "\n");
    work.write("game/system/main.lua",
               "return function()\n"
               "    local par = oxy.getParameter('scriptPar')\n"
               "    local data = par and par ~= '' and oxy.utils.serialFromStr(par) or {}\n"
               "    if oxy.getParameter('current_config') == 'bonus' then\n"
               "        oxy.log('bonus of version " + version + "')\n"
               "        oxy.getAppEvents():addOnUpdate(function()\n"
               "            if io.open('back') then oxy.Run('config')({ win = data.win }) end\n"
               "        end)\n"
               "    elseif data.win then\n"
               "        oxy.log('base game of version " + version + ", back with ', data.win, ' (', math.type(data.win), ')')\n"
               "    else\n"
               "        oxy.Run('bonus')({ win = 1530 })\n"
               "    end\n"
               "end\n");
}

TEST(PublishedSecondVersion, ASwitchBackTakesAVersionPublishedMeanwhile) {
    WorkFolder work, terminal;
    writeSwitchingVersion(work, "000000000000b0c0", "A");
    ASSERT_EQ(run(work, {"game", "served"}, std::chrono::seconds(60), kGameBundleTool).exitCode, 0);
    const uint16_t port = freePort();
    http_test::LoopbackServer server((work.path() / "served").string(), port);
    ASSERT_TRUE(server.started());
    terminal.write("config.local", "data_location = 'http://127.0.0.1:" + std::to_string(port) +
                                       "/files/'\nallow_plain_http = true\n");
    Child child(terminal, {});
    ASSERT_TRUE(child.waitForOutput("bonus of version A")) << terminal.read("run.out");
    writeSwitchingVersion(work, "000000000000b0c1", "B");
    const ProcessResult second = run(work, {"game", "served"}, std::chrono::seconds(60), kGameBundleTool);
    ASSERT_EQ(second.exitCode, 0) << second.err;
    terminal.write("back", "");
    const bool back = child.waitForOutput("base game of version ");
    child.signal(SIGTERM);
    const ProcessResult r = child.wait();
    ASSERT_TRUE(back) << r.out << r.err;
    EXPECT_EQ(countLines(r.out, "base game of version B, back with 1530.0 (float)"), 1) << r.out;
}

}  // namespace
