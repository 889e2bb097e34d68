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
