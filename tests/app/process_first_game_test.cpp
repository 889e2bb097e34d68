// The first game of the manual (examples/first_game, docs/first_game.md) as
// the build publishes it: a touch moves its ship from the bundle to the
// touched place and books a credit that the accounting memory keeps for the
// next process, the credit shows in the game's own font, and a button books
// a bet; a service screen shows over it, and the page's edit-run loop holds
// with it; the manual shows the example's files as they are.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <regex>

#include "tests/app/process_runner.h"
#include "tests/support/manual_blocks.h"
#include "tests/support/virtual_x.h"

namespace {

using namespace process_test;

// The points read back: where the ship glides to, where it starts, and two
// points of the credit line at (20, 20), the middle of the top stroke of its
// "C" and the hollow under it, where the stage's colour shows.
const char* const kPoints = "500,300;100,100;30,26;30,38";

fs::path publishedFirstGame() { return programPath().parent_path().parent_path() / "examples" / "first_game"; }

// One process on the folder: a touch at a stage point at frame 120, once
// the bundle's block has long arrived and the scene is shown; the frame read
// back well after the ship's glide and the button's bounce; then the
// operator's stop. The engine clock runs fifty times faster than the wall
// clock, so that the 400 ms glide has ended by the frame read back however
// fast frames come. Each run writes its output to files of its own, so that
// the wait never reads the run before.
ProcessResult touchOnce(const WorkFolder& folder, const std::string& point, const std::string& tag,
                        const std::string& morePoints = "") {
    Child child(folder, {"timeFactor=50"}, "quva_probe",
                {{"QUVA_PROBE", "readback"}, {"QUVA_PROBE_CLICK", point}, {"QUVA_PROBE_CLICK_FRAME", "120"},
                 {"QUVA_PROBE_FRAME", "320"}, {"QUVA_PROBE_POINTS", kPoints + morePoints}},
                tag);
    const bool shown = child.waitForOutput("probe: pixel 100,100", std::chrono::seconds(120));
    child.signal(SIGTERM);
    ProcessResult r = child.wait();
    EXPECT_TRUE(shown) << r.out << r.err;
    return r;
}

// The size of the stage the probe drew, from its line "stage scale=… w=1024.0 h=768.0 …".
std::pair<int, int> stageSize(const std::string& out) {
    std::smatch found;
    const std::regex size(R"(probe: stage scale=\S+ x=\S+ y=\S+ w=(\d+)\.\d h=(\d+)\.\d)");
    if (!std::regex_search(out, found, size))
        return {0, 0};
    return {std::stoi(found[1]), std::stoi(found[2])};
}

std::string point(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }

// A touched place of the stage, away from the button.
const char* const kStage = "500,300";

const std::vector<int> kShip = {0xF2, 0xB1, 0x34};        // examples/first_game/art/ship.png
const std::vector<int> kBackground = {0x1E, 0x2A, 0x44};  // its system/init.lua

TEST(ProcessFirstGame, ATouchGlidesTheShipThereAndBooksACreditTheNextProcessFindsAndShows) {
    WorkFolder folder;
    folder.copyFrom(publishedFirstGame());
    for (const int credit : {10, 20}) {
        const ProcessResult r = touchOnce(folder, kStage, "run" + std::to_string(credit));
        ASSERT_FALSE(r.timedOut) << r.out;
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        EXPECT_FALSE(hasErrorLine(r.out)) << r.out;
        // The ship left its start (100, 100) for the touched place.
        EXPECT_EQ(pixelAt(r.out, "500,300"), kShip) << r.out;
        EXPECT_EQ(pixelAt(r.out, "100,100"), kBackground) << r.out;
        // Booked once per touch, on top of what the process before booked.
        EXPECT_EQ(countLines(r.out, "first game: credit "), 1) << r.out;
        EXPECT_EQ(countLines(r.out, "first game: credit " + std::to_string(credit)), 1) << r.out;
        // The credit line is drawn in the bundle's letters, white on the stage.
        EXPECT_EQ(pixelAt(r.out, "30,26"), (std::vector<int>{255, 255, 255})) << r.out;
        EXPECT_EQ(pixelAt(r.out, "30,38"), kBackground) << r.out;
    }
    EXPECT_TRUE(folder.exists("xdg/D11D59FE/EEFBF3BC3CC0/saves/accounting.img"));
}

// The button books a bet into the accounting memory, which the next process
// finds: the credit of a touch less 10, then a refusal when none is left.
// The touch stays the button's: the ship does not move and no credit is booked.
// The button is placed from the stage's size, its centre 100 from the right
// edge and 60 above the bottom (the stage here is the offscreen display's,
// not the 800 x 480 window's): its white letters and green face show there.
TEST(ProcessFirstGame, TheButtonBooksABetThatTheNextProcessFinds) {
    WorkFolder folder;
    folder.copyFrom(publishedFirstGame());
    const ProcessResult credit = touchOnce(folder, kStage, "credit");
    EXPECT_EQ(countLines(credit.out, "first game: credit 10"), 1) << credit.out;
    const auto [w, h] = stageSize(credit.out);
    ASSERT_GT(w, 0) << credit.out;
    const std::string button = point(w - 100, h - 60);
    const std::string face = point(w - 100, h - 60 - 23);
    const ProcessResult bet = touchOnce(folder, button, "bet", ";" + button + ";" + face);
    EXPECT_EQ(pixelAt(bet.out, button), (std::vector<int>{255, 255, 255})) << bet.out;
    EXPECT_EQ(pixelAt(bet.out, face), (std::vector<int>{0x2E, 0xBD, 0x6B})) << bet.out;
    EXPECT_EQ(bet.exitCode, 0) << bet.out << bet.err;
    EXPECT_FALSE(hasErrorLine(bet.out)) << bet.out;
    EXPECT_EQ(countLines(bet.out, "first game: bet booked, credit 0"), 1) << bet.out;
    EXPECT_EQ(countLines(bet.out, "first game: credit"), 0) << bet.out;
    EXPECT_EQ(pixelAt(bet.out, "100,100"), kShip) << bet.out;
    const ProcessResult refused = touchOnce(folder, button, "refused");
    EXPECT_EQ(countLines(refused.out, "first game: bet refused, credit 0"), 1) << refused.out;
}

// The page's edit-run loop with the example's service screen shown: the
// folder published, run, published again into the same folder and run
// again, as `scripts/run ~/my_game` does. The terminal runs in the
// publication, its home and data folder beside it; what it writes there
// itself (the screen's window settings) goes to the data folder, and the
// next publication finds only what the last one wrote. The second run
// taps the screen's title, where the pointer never was (a press and its
// release without a motion before them, as a quick finger comes): the sea
// beneath hears nothing. The third closes the screen with F3, taps the sea
// where its "Close (F3)" button was, and opens it with F3 again, the
// pointer resting there: the tap is the sea's, and the screen, which never
// saw it, stays open.
TEST(ProcessFirstGame, TheEditRunLoopHoldsWithTheServiceScreenShown) {
    WorkFolder work;
    const fs::path game = work.path() / "game";
    fs::create_directories(game);
    fs::copy(sourceDir() / "examples" / "first_game", game, fs::copy_options::recursive);
    std::string onTheTitle;
    std::string onTheCloseButton;
    for (const std::string round : {"first", "second", "third"}) {
        SCOPED_TRACE(round);
        const ProcessResult published =
            run(work, {"game", "published"}, std::chrono::seconds(60), "../tools/make_game_bundle");
        ASSERT_EQ(published.exitCode, 0) << published.out << published.err;
        std::map<std::string, std::string> probe = {
            {"QUVA_PROBE", "readback"}, {"QUVA_PROBE_FRAME", "230"}, {"QUVA_PROBE_STOP_FRAME", "240"}};
        if (round == "second")
            probe.insert({{"QUVA_PROBE_CLICK", onTheTitle}, {"QUVA_PROBE_CLICK_FRAME", "120"}, {"QUVA_PROBE_CLICK_QUICK", "1"}});
        else if (!onTheCloseButton.empty())
            probe.insert({{"QUVA_PROBE_PRESS", "F3"},
                          {"QUVA_PROBE_PRESS_FRAMES", "130,170"},
                          {"QUVA_PROBE_CLICK", onTheCloseButton},
                          {"QUVA_PROBE_CLICK_FRAME", "150"},
                          {"QUVA_PROBE_CLICK_QUICK", "1"}});
        Child child(work, {"-c", "cd published && exec \"$0\"", programPath("quva_probe").string()}, "/bin/bash",
                    probe, round);
        const ProcessResult r = child.wait(std::chrono::seconds(120));
        ASSERT_FALSE(r.timedOut) << r.out;
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        EXPECT_FALSE(hasErrorLine(r.out)) << r.out;
        // The screen 10 pixels in from the stage's top right corner, in the
        // window's pixels, where ImGui lays out.
        std::smatch fit;
        ASSERT_TRUE(std::regex_search(r.out, fit, std::regex(R"(stage scale=(\S+) x=(\S+) y=(\S+) w=(\S+) )"))) << r.out;
        const float scale = std::stof(fit[1]);
        const float left = std::stof(fit[2]);
        const float top = std::stof(fit[3]);
        std::smatch window;
        ASSERT_TRUE(std::regex_search(r.out, window,
                                      std::regex(R"(imgui window 'Service' at (\d+),(\d+) size (\d+) x (\d+) )")))
            << r.out;
        const int x = std::stoi(window[1]);
        const int y = std::stoi(window[2]);
        const int w = std::stoi(window[3]);
        const int h = std::stoi(window[4]);
        EXPECT_EQ(x + w, int(left + std::stof(fit[4]) * scale) - 10) << window[0] << "\n" << fit[0];
        EXPECT_EQ(y, int(top) + 10) << window[0] << "\n" << fit[0];
        EXPECT_FALSE(fs::exists(work.path() / "published" / "imgui.ini"));
        EXPECT_TRUE(work.exists("xdg/D11D59FE/EEFBF3BC3CC0/imgui.ini"));
        EXPECT_EQ(countLines(r.out, "probe: imgui render function set"), 1) << "the screen is open\n" << r.out;
        // A window pixel as a stage point.
        const auto stagePoint = [&](int px, int py) {
            return point(int((float(px) - left) / scale), int((float(py) - top) / scale));
        };
        if (onTheTitle.empty()) {
            onTheTitle = stagePoint(x + w / 2, y + 6);
            // The window ends with the button, the window's padding (8) below it.
            onTheCloseButton = stagePoint(x + 20, y + h - 14);
        } else if (round == "second") {
            EXPECT_EQ(countLines(r.out, "first game: credit"), 0) << onTheTitle << "\n" << r.out;
        } else {
            EXPECT_EQ(countLines(r.out, "first game: credit 10"), 1) << "the sea got the tap\n" << r.out;
        }
    }
}

TEST(ProcessFirstGame, TheManualShowsTheExamplesFilesAsTheyAre) {
    const fs::path example = sourceDir() / "examples" / "first_game";
    for (const char* file : {"config.html", "system/init.lua", "system/main.lua"})
        EXPECT_EQ(test_support::manualBlock("first_game.md", std::string("first_game/") + file),
                  readText(example / file))
            << file;
    // The README counts the lines the page walks through.
    const std::string readme = readText(sourceDir() / "README.md");
    std::smatch count;
    ASSERT_TRUE(std::regex_search(readme, count, std::regex(R"(walks through its (\d+) lines)"))) << readme;
    EXPECT_EQ(std::stoul(count[1]), lines(readText(example / "system/main.lua")).size());
}

// The page's atlas, the whole Lua by which a game draws two pictures of one
// atlas: the first game's folder with the page's description and main
// script in place of its own, published by the tool as every game is, and
// run until both pictures show where the script put them.
// The first game's folder with files of one of the page's examples in
// place of its own ("atlas/art/pictures.xml"), published by the tool as
// every game is into work/published.
void publishPageVariant(const WorkFolder& work, const std::string& example, const std::vector<std::string>& files) {
    const fs::path game = work.path() / "game";
    fs::create_directories(game);
    fs::copy(sourceDir() / "examples" / "first_game", game, fs::copy_options::recursive);
    for (const std::string& file : files)
        writeText(game / file, test_support::manualBlock("first_game.md", example + "/" + file));
    const ProcessResult published = run(work, {"game", "published"}, std::chrono::seconds(60), "../tools/make_game_bundle");
    ASSERT_EQ(published.exitCode, 0) << published.out << published.err;
}

TEST(ProcessFirstGame, TheManualsAtlasExampleDrawsBothPicturesOfTheAtlas) {
    WorkFolder work;
    ASSERT_NO_FATAL_FAILURE(publishPageVariant(work, "atlas", {"art/pictures.xml", "system/main.lua"}));

    WorkFolder terminal;
    terminal.copyFrom(work.path() / "published");
    // The ship at (100, 100), 64 x 64; the button at (300, 100), 120 x 56:
    // their middles, the button's green face, and the stage beside them.
    Child child(terminal, {}, "quva_probe",
                {{"QUVA_PROBE", "readback"}, {"QUVA_PROBE_FRAME", "300"},
                 {"QUVA_PROBE_POINTS", "132,132;360,128;360,105;250,128"}});
    const bool shown = child.waitForOutput("probe: pixel 250,128", std::chrono::seconds(120));
    child.signal(SIGTERM);
    const ProcessResult r = child.wait();
    ASSERT_TRUE(shown) << r.out << r.err;
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_FALSE(hasErrorLine(r.out)) << r.out;
    EXPECT_EQ(pixelAt(r.out, "132,132"), kShip) << r.out;
    EXPECT_EQ(pixelAt(r.out, "360,128"), (std::vector<int>{255, 255, 255})) << r.out;
    EXPECT_EQ(pixelAt(r.out, "360,105"), (std::vector<int>{0x2E, 0xBD, 0x6B})) << r.out;
    EXPECT_EQ(pixelAt(r.out, "250,128"), kBackground) << r.out;
}

// The page's stage of any size: the design of 800 x 480 points scaled to
// fit the stage the terminal has (the offscreen display's, not the 800 x
// 480 window's) and centred in it, the ship in its middle, the stage's
// colour in the bars beside it, and the window of the service screen over
// the ship, its bottom middle at the window's pixel of the design point
// 40 above the ship's centre.
TEST(ProcessFirstGame, TheManualsLayoutFitsTheDesignIntoTheStageAndPlacesItsWindowOverTheShip) {
    WorkFolder work;
    ASSERT_NO_FATAL_FAILURE(publishPageVariant(work, "layout", {"system/main.lua"}));
    WorkFolder terminal;
    terminal.copyFrom(work.path() / "published");
    // The stage's size first, from a run that reads one pixel.
    const auto layout = [&](const std::string& points, const std::string& tag) {
        Child child(terminal, {}, "quva_probe",
                    {{"QUVA_PROBE", "readback"}, {"QUVA_PROBE_FRAME", "300"}, {"QUVA_PROBE_POINTS", points}}, tag);
        const bool shown = child.waitForOutput("probe: pixel", std::chrono::seconds(120));
        child.signal(SIGTERM);
        ProcessResult r = child.wait();
        EXPECT_TRUE(shown) << r.out << r.err;
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        EXPECT_FALSE(hasErrorLine(r.out)) << r.out;
        return r;
    };
    const std::pair<int, int> size = stageSize(layout("1,1", "size").out);
    const int w = size.first, h = size.second;
    ASSERT_GT(w, 0);
    const float design = std::min(float(w) / 800, float(h) / 480);
    const float left = (float(w) - 800 * design) / 2;
    const float top = (float(h) - 480 * design) / 2;
    const auto at = [&](float x, float y) { return point(int(left + x * design), int(top + y * design)); };
    // The design's panel near its corner, the ship, and the bar beside the
    // design on the side where the stage is wider than the design's shape.
    const std::string bar = top >= 4 ? point(w / 2, int(top / 2)) : point(int(left / 2), h / 2);
    ASSERT_TRUE(top >= 4 || left >= 4 || (top < 1 && left < 1)) << w << " x " << h;
    const std::string panel = at(20, 20), ship = at(400, 240);
    const ProcessResult r = layout(panel + ";" + ship + ";" + bar, "layout");
    EXPECT_EQ(pixelAt(r.out, panel), (std::vector<int>{0x24, 0x40, 0x6E})) << r.out;
    EXPECT_EQ(pixelAt(r.out, ship), kShip) << r.out;
    if (top >= 4 || left >= 4)
        EXPECT_EQ(pixelAt(r.out, bar), kBackground) << r.out;
    std::smatch fit, window;
    ASSERT_TRUE(std::regex_search(r.out, fit, std::regex(R"(stage scale=(\S+) x=(\S+) y=(\S+) )"))) << r.out;
    ASSERT_TRUE(std::regex_search(r.out, window,
                                  std::regex(R"(imgui window 'Over the ship' at (\d+),(\d+) size (\d+) x (\d+) )")))
        << r.out;
    const float scale = std::stof(fit[1]);
    const float aboveX = std::stof(fit[2]) + (left + 400 * design) * scale;
    const float aboveY = std::stof(fit[3]) + (top + 200 * design) * scale;
    EXPECT_NEAR(std::stof(window[1]) + std::stof(window[3]) / 2, aboveX, 1.5) << window[0] << "\n" << fit[0];
    EXPECT_NEAR(std::stof(window[2]) + std::stof(window[4]), aboveY, 1.5) << window[0] << "\n" << fit[0];
}

// A window-sized game: the page's design of 800 x 480 in its 800 x 480
// window on an X screen of 1280 x 720 is drawn at scale 1, filling the
// window: the stage takes the screen's size to the window's shape (1280 x
// 768, shown at 0.625), so the design's scale over it (1.6) undoes the
// stage's, and the design's corner pixels are the window's corner pixels.
TEST(ProcessFirstGame, TheManualsLayoutDrawsAWindowSizedDesignAtScaleOneOnALargerScreen) {
    test_support::VirtualX x({"1280x720x24"});
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    WorkFolder work;
    ASSERT_NO_FATAL_FAILURE(publishPageVariant(work, "layout", {"system/main.lua"}));
    WorkFolder terminal;
    terminal.copyFrom(work.path() / "published");
    // The design points (1, 1) and (798, 478) as stage points at 1.6.
    Child child(terminal, {}, "quva_probe",
                {{"SDL_VIDEODRIVER", "x11"},
                 {"DISPLAY", x.display()},
                 {"QUVA_PROBE", "readback"},
                 {"QUVA_PROBE_FRAME", "100"},
                 {"QUVA_PROBE_POINTS", "1.6,1.6;1276.8,764.8"}});
    const bool shown = child.waitForOutput("probe: pixel 1276.8,764.8", std::chrono::seconds(120));
    child.signal(SIGTERM);
    const ProcessResult r = child.wait();
    ASSERT_TRUE(shown) << r.out << r.err;
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(countLines(r.out, "probe: stage scale=0.6250 x=0.00 y=0.00 w=1280.0 h=768.0 drawable=800 480"), 1)
        << r.out;
    EXPECT_EQ(pixelAt(r.out, "1.6,1.6"), (std::vector<int>{0x24, 0x40, 0x6E})) << r.out;
    EXPECT_EQ(pixelAt(r.out, "1276.8,764.8"), (std::vector<int>{0x24, 0x40, 0x6E})) << r.out;
}

// The page's service screen in a font of its own: a TrueType font put at the
// game folder's top as "tahoma.ttf" is published beside the bundle, a second
// publication into the same folder keeps it, and the terminal run there sets
// the screen in it at 20 pixels (ImGui's own font is 13): the window holds
// the text and the 64-pixel button, which a tap where the window puts it
// presses.
TEST(ProcessFirstGame, TheManualsServiceScreenIsSetInTheFontTheFolderBrings) {
    WorkFolder work;
    const fs::path font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    ASSERT_TRUE(fs::exists(font)) << "fonts-dejavu-core is among the packages";
    fs::create_directories(work.path() / "game");
    fs::copy_file(font, work.path() / "game" / "tahoma.ttf");
    ASSERT_NO_FATAL_FAILURE(publishPageVariant(work, "service_font", {"system/main.lua"}));
    const ProcessResult again = run(work, {"game", "published"}, std::chrono::seconds(60), "../tools/make_game_bundle");
    ASSERT_EQ(again.exitCode, 0) << again.out << again.err;
    EXPECT_EQ(readText(work.path() / "published" / "tahoma.ttf"), readText(font));

    WorkFolder terminal;
    terminal.copyFrom(work.path() / "published");
    const auto screen = [&](const std::map<std::string, std::string>& more, const std::string& tag,
                            const WorkFolder& folder) {
        std::map<std::string, std::string> probe = {
            {"QUVA_PROBE", "readback"}, {"QUVA_PROBE_FRAME", "200"}, {"QUVA_PROBE_STOP_FRAME", "210"}};
        probe.insert(more.begin(), more.end());
        Child child(folder, {}, "quva_probe", probe, tag);
        const ProcessResult r = child.wait(std::chrono::seconds(120));
        EXPECT_FALSE(r.timedOut) << r.out;
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        EXPECT_FALSE(hasErrorLine(r.out)) << r.out;
        return r;
    };
    // Without the font, ImGui's own.
    WorkFolder bare;
    bare.copyFrom(work.path() / "published");
    fs::remove(bare.path() / "tahoma.ttf");
    const ProcessResult plain = screen({}, "bare", bare);
    EXPECT_EQ(countLines(plain.out, "service screen: letters of 13.0 pixels"), 1);
    EXPECT_EQ(countLines(plain.out, "no tahoma.ttf in the game: the service screen uses the built-in 13-pixel font"), 1)
        << plain.out;
    const ProcessResult shown = screen({}, "shown", terminal);
    EXPECT_EQ(countLines(shown.out, "service screen: letters of 20.0 pixels"), 1) << shown.out;
    EXPECT_EQ(countLines(shown.out, "no tahoma.ttf"), 0) << shown.out;
    std::smatch fit, window;
    ASSERT_TRUE(std::regex_search(shown.out, fit, std::regex(R"(stage scale=(\S+) x=(\S+) y=(\S+) )"))) << shown.out;
    ASSERT_TRUE(std::regex_search(shown.out, window,
                                  std::regex(R"(imgui window 'Attendant' at (\d+),(\d+) size (\d+) x (\d+) )")))
        << shown.out;
    const int x = std::stoi(window[1]), y = std::stoi(window[2]);
    const int w = std::stoi(window[3]), h = std::stoi(window[4]);
    // The padding (8) on each side of the 240-pixel button; below the title
    // bar of the 20-pixel letters, the text line and the button.
    EXPECT_EQ(w, 8 + 240 + 8) << window[0];
    EXPECT_GE(h, 20 + 20 + 64 + 2 * 8) << window[0];
    // The button's middle, 8 + 32 above the window's bottom, as a stage point.
    const float scale = std::stof(fit[1]), left = std::stof(fit[2]), top = std::stof(fit[3]);
    const std::string button =
        point(int((float(x + w / 2) - left) / scale), int((float(y + h - 8 - 32) - top) / scale));
    const ProcessResult tapped =
        screen({{"QUVA_PROBE_CLICK", button}, {"QUVA_PROBE_CLICK_FRAME", "120"}, {"QUVA_PROBE_CLICK_QUICK", "1"}},
               "tapped", terminal);
    EXPECT_EQ(countLines(tapped.out, "service screen: closed"), 1) << button << "\n" << tapped.out;
}

// The page's script thread: the game's query answered by the thread's
// script, in a later frame, as the game's log line.
TEST(ProcessFirstGame, TheManualsScriptThreadAnswersTheGamesQuery) {
    WorkFolder work;
    ASSERT_NO_FATAL_FAILURE(publishPageVariant(work, "thread", {"system/main.lua", "system/odds.lua"}));
    WorkFolder terminal;
    terminal.copyFrom(work.path() / "published");
    Child child(terminal, {});
    const bool answered = child.waitForOutput("odds: 200000 rounds bet 2000000 and won ", std::chrono::seconds(120));
    child.signal(SIGTERM);
    const ProcessResult r = child.wait();
    ASSERT_TRUE(answered) << r.out << r.err;
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_FALSE(hasErrorLine(r.out)) << r.out;
    EXPECT_EQ(countLines(r.out, "odds: "), 1) << r.out;
}

// The page's round that a kill interrupted: a credit booked by the first
// game, a round started by a tap with the page's main script, the process
// killed while its reels spin, and the next start finishing the round: the
// win it drew booked, once, onto the credit after the bet.
TEST(ProcessFirstGame, TheManualsRoundKilledWhileItsReelsSpinIsFinishedAtTheNextStart) {
    WorkFolder terminal;
    terminal.copyFrom(publishedFirstGame());
    const ProcessResult credit = touchOnce(terminal, kStage, "credit");
    ASSERT_EQ(countLines(credit.out, "first game: credit 10"), 1) << credit.out;

    WorkFolder work;
    ASSERT_NO_FATAL_FAILURE(publishPageVariant(work, "round", {"system/main.lua"}));
    terminal.copyFrom(work.path() / "published");
    std::string win;
    {
        Child child(terminal, {}, "quva_probe",
                    {{"QUVA_PROBE", "readback"}, {"QUVA_PROBE_CLICK", kStage}, {"QUVA_PROBE_CLICK_FRAME", "120"},
                     {"QUVA_PROBE_FRAME", "100000"}},
                    "spin");
        const bool spinning = child.waitForOutput(" to come, credit 0", std::chrono::seconds(120));
        child.signal(SIGKILL);
        const ProcessResult r = child.wait();
        ASSERT_TRUE(spinning) << r.out << r.err;
        EXPECT_EQ(r.signal, SIGKILL) << r.out;
        std::smatch taken;
        ASSERT_TRUE(std::regex_search(r.out, taken, std::regex(R"(round 1: bet 10 taken, win (\d+) to come, credit 0)")))
            << r.out;
        win = taken[1];
        EXPECT_EQ(countLines(r.out, "finished"), 0) << r.out;
    }
    for (const char* run : {"restart", "again"}) {
        SCOPED_TRACE(run);
        Child child(terminal, {}, "quva_probe", {{"QUVA_PROBE", "readback"}, {"QUVA_PROBE_FRAME", "200"}}, run);
        const bool drawn = child.waitForOutput("probe: pixel", std::chrono::seconds(120));
        child.signal(SIGTERM);
        const ProcessResult r = child.wait();
        ASSERT_TRUE(drawn) << r.out << r.err;
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        EXPECT_FALSE(hasErrorLine(r.out)) << r.out;
        // Finished at the first start after the kill, and only there.
        const int finished = countLines(r.out, "round 1 finished at the start: win " + win + ", credit " + win);
        EXPECT_EQ(finished, std::string(run) == "restart" ? 1 : 0) << r.out;
        EXPECT_EQ(countLines(r.out, "round 1"), finished) << r.out;
    }
    EXPECT_TRUE(terminal.exists("xdg/D11D59FE/EEFBF3BC3CC0/first_game_round"));
}

}  // namespace
