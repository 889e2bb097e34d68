#pragma once
// Which display the window goes on, and the size it takes from it. Without
// `screenDisplay` the display that holds (`screenX`, `screenY`) gives the
// size, else the first whose mode can be read, and the window goes where
// those two put it (SDL's place when they are absent). With `screenDisplay`
// (0 the first display, 1 the second: a cabinet's top screen) the window
// goes on that display, sized from its mode, centred there, or at
// (`screenX`, `screenY`) measured from its top-left corner.
#include <string>
#include <vector>

namespace host {

// What the system tells of one display; a part it cannot tell is unknown.
struct DisplayFacts {
    bool boundsKnown = false;
    int x = 0, y = 0, w = 0, h = 0;  // its place on the desktop
    bool modeKnown = false;
    int modeW = 0, modeH = 0;  // its current mode
};

struct DisplayChoice {
    int display = 0;
    int width = -1;  // -1 when no display's mode is known
    int height = -1;
    int windowX = 0;  // where the window goes (SDL's position values)
    int windowY = 0;
    std::string warning;  // a `screenDisplay` that cannot be followed, said why; "" otherwise

    bool operator==(const DisplayChoice&) const = default;
};

// The value of a position that is not set (engine::platform's). A display
// after the first that begins where an earlier one does is a screen of its
// own of an X server of several screens (each at 0, 0), where the window,
// placed by its position, goes on the earlier one: the choice says so and
// takes that one.
DisplayChoice chooseDisplay(const std::vector<DisplayFacts>& displays, int screenDisplay, int screenX, int screenY,
                            int undefinedPosition);

// The facts of every display SDL shows (its video part started).
std::vector<DisplayFacts> systemDisplays();

// The screen an X display name gives after its dot (":0.1" gives 1,
// "host:10.2" gives 2), or -1 when it names none or is no such name.
int xScreenOf(const char* displayName);

// Before the video part starts: an X display name with a screen past the
// first (DISPLAY=":0.1") puts the window on that screen. SDL otherwise lists
// every screen of the server, the first first, and puts a window on the
// first that holds its place, which is always the first, since each screen
// is at 0, 0 of its own; without the server's monitor list (XRandR) it lists
// only the screen the name gives. A choice of the hint made in the
// environment is kept.
void keepToTheNamedXScreen();

}  // namespace host
