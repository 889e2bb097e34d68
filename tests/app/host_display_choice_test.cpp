// The display a window goes on, for a cabinet of two screens side by side
// (the drivers the tests run on show one display: the choice is tested on
// the facts a system of two would give, and on the one display of the
// offscreen driver in a process).
#include "app/host_display_choice.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/process_runner.h"
#include "tests/support/virtual_x.h"

namespace {

using host::DisplayChoice;
using host::DisplayFacts;

constexpr int kUnset = 0x1FFF0000;

// A 1920 x 1080 game screen and, to its right, a 1280 x 1024 top screen.
const std::vector<DisplayFacts> kTwoScreens = {
    {true, 0, 0, 1920, 1080, true, 1920, 1080},
    {true, 1920, 0, 1280, 1024, true, 1280, 1024},
};

std::string shown(const DisplayChoice& c) {
    return "display " + std::to_string(c.display) + ", " + std::to_string(c.width) + " x " + std::to_string(c.height) +
           " at " + std::to_string(c.windowX) + ", " + std::to_string(c.windowY) + " '" + c.warning + "'";
}

TEST(HostDisplayChoice, EachWindowGoesOnTheDisplayItNames) {
    const int centredOnTop = int(SDL_WINDOWPOS_CENTERED_DISPLAY(1));
    const int centredOnGame = int(SDL_WINDOWPOS_CENTERED_DISPLAY(0));
    const struct {
        const char* what;
        int screenDisplay, screenX, screenY;
        DisplayChoice chosen;
    } rows[] = {
        {"the top screen, centred", 1, kUnset, kUnset, {1, 1280, 1024, centredOnTop, centredOnTop, ""}},
        {"the game screen, centred", 0, kUnset, kUnset, {0, 1920, 1080, centredOnGame, centredOnGame, ""}},
        {"the top screen, placed from its corner", 1, 10, 20, {1, 1280, 1024, 1930, 20, ""}},
        {"no choice: where the position falls", -1, 2000, 5, {1, 1280, 1024, 2000, 5, ""}},
        {"no choice, no position: the first display", -1, kUnset, kUnset, {0, 1920, 1080, kUnset, kUnset, ""}},
        {"a display the system does not show", 2, kUnset, kUnset,
         {0, 1920, 1080, kUnset, kUnset,
          "screenDisplay 2: the system shows 2 displays (numbered from 0); the window goes on display 0"}},
    };
    for (const auto& row : rows) {
        const DisplayChoice c = host::chooseDisplay(kTwoScreens, row.screenDisplay, row.screenX, row.screenY, kUnset);
        EXPECT_TRUE(c == row.chosen) << row.what << ": " << shown(c) << ", not " << shown(row.chosen);
    }
}

// An X server of two screens, each a display of its own at 0, 0: a window
// placed by its position goes on the first, whatever display is named, so
// the choice says so and takes the first rather than size the window for
// a screen it will not be on.
TEST(HostDisplayChoice, AScreenOfItsOwnOfTheXServerIsNamedInDisplayInstead) {
    const std::vector<DisplayFacts> screens = {
        {true, 0, 0, 640, 480, true, 640, 480},
        {true, 0, 0, 800, 600, true, 800, 600},
    };
    const DisplayChoice c = host::chooseDisplay(screens, 1, kUnset, kUnset, kUnset);
    const DisplayChoice expected{0, 640, 480, kUnset, kUnset,
                                 "screenDisplay 1: display 1 begins where display 0 does (0, 0), as the screens of an X "
                                 "server of several screens do; the window goes on display 0: name the screen in "
                                 "DISPLAY instead (\":0.1\" for the second screen of \":0\")"};
    EXPECT_TRUE(c == expected) << shown(c);
    EXPECT_EQ(host::chooseDisplay(screens, 0, kUnset, kUnset, kUnset).warning, "");
}

TEST(HostDisplayChoice, TheScreenOfAnXDisplayNameIsTheNumberAfterItsDot) {
    const struct {
        const char* name;
        int screen;
    } rows[] = {
        {":0.1", 1},        {":0", -1},     {"host:10.2", 2}, {":1.0", 0},  {"[::1]:0.3", 3},
        {":0.", -1},        {":0.x", -1},   {":0.1x", -1},    {"", -1},     {"unix:0.1", 1},
        {":0.99999999999", -1},
    };
    for (const auto& row : rows)
        EXPECT_EQ(host::xScreenOf(row.name), row.screen) << row.name;
    EXPECT_EQ(host::xScreenOf(nullptr), -1);
}

// On a real X server of two screens of different sizes: DISPLAY naming the
// second puts the window there, full screen at its size; screenDisplay=1
// with the server's name alone says why it cannot, and sizes the window for
// the screen it goes on; with Xinerama the system shows one display.
TEST(HostDisplayChoice, TheWindowGoesOnTheScreenThatDisplayNames) {
    using namespace process_test;
    test_support::VirtualX x({"640x480x24", "800x600x24"});
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    WorkFolder folder;
    writeScriptTree(folder,
                    "local w, h = oxy.sdl:getWindowSize()\n"
                    "local _, _, dw, dh = oxy.sdl.getDisplayBounds(oxy.sdl.getWindowDisplayIndex())\n"
                    "oxy.log('window ', w, ' x ', h, ' on a display of ', dw, ' x ', dh)\n"
                    "oxy.Run('_exit')()");
    const struct {
        const char* display;  // after the server's name
        const char* setting;
        const char* window;
        int warnings;
    } rows[] = {
        {".1", "fullScreen=true", "window 800 x 600 on a display of 800 x 600", 0},
        {".0", "fullScreen=true", "window 640 x 480 on a display of 640 x 480", 0},
        {"", "screenDisplay=1", "window 640 x 480 on a display of 640 x 480", 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string("DISPLAY=") + x.display() + row.display + " " + row.setting);
        const ProcessResult r = run(folder, {row.setting, "fullScreen=true"}, std::chrono::seconds(60), "quva",
                                    {{"SDL_VIDEODRIVER", "x11"}, {"DISPLAY", x.display() + row.display}});
        ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
        EXPECT_EQ(countLines(r.out, row.window), 1) << r.out;
        EXPECT_EQ(countLines(r.out, "screenDisplay 1: display 1 begins where display 0 does (0, 0)"), row.warnings)
            << r.out;
    }
    // The same two screens joined by Xinerama show one display, the first's:
    // neither setting reaches the second monitor, as the page says.
    test_support::VirtualX joined({"640x480x24", "800x600x24"}, {"+xinerama"});
    ASSERT_FALSE(joined.display().empty()) << "Xvfb with Xinerama did not start";
    const ProcessResult r = run(folder, {"screenDisplay=1", "fullScreen=true"}, std::chrono::seconds(60), "quva",
                                {{"SDL_VIDEODRIVER", "x11"}, {"DISPLAY", joined.display()}});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(countLines(r.out, "window 640 x 480 on a display of 640 x 480"), 1) << r.out;
    EXPECT_EQ(countLines(r.out, "screenDisplay 1: the system shows 1 display (numbered from 0)"), 1) << r.out;
}

// The terminal on the offscreen driver's one display: named, the window
// takes its size there; a number past it is one warning line and the
// window is made all the same.
TEST(HostDisplayChoice, TheTerminalPutsItsWindowOnTheDisplayNamed) {
    using namespace process_test;
    WorkFolder folder;
    writeScriptTree(folder,
                    "local w, h = oxy.sdl:getWindowSize()\n"
                    "local _, _, dw, dh = oxy.sdl.getDisplayBounds(0)\n"
                    "oxy.log('window on display ', oxy.sdl.getWindowDisplayIndex(), ', ', w == dw and h == dh and "
                    "'its size' or (w .. ' x ' .. h .. ' of ' .. dw .. ' x ' .. dh))\n"
                    "oxy.Run('_exit')()");
    const struct {
        const char* setting;
        int warnings;
    } rows[] = {{"screenDisplay=0", 0}, {"screenDisplay=3", 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.setting);
        const ProcessResult r = run(folder, {row.setting, "borderLess=true"});
        ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
        EXPECT_EQ(countLines(r.out, "window on display 0, its size"), 1) << r.out;
        EXPECT_EQ(countLines(r.out, "screenDisplay 3: the system shows 1 display (numbered from 0); the window goes "
                                    "on display 0"),
                  row.warnings)
            << r.out;
    }
}

}  // namespace
