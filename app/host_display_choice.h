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

// The value of a position that is not set (engine::platform's).
DisplayChoice chooseDisplay(const std::vector<DisplayFacts>& displays, int screenDisplay, int screenX, int screenY,
                            int undefinedPosition);

// The facts of every display SDL shows (its video part started).
std::vector<DisplayFacts> systemDisplays();

}  // namespace host
