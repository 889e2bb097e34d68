/*
 * Gathers what SDL tells of the displays and settles from it the window's display, size and
 * position. systemDisplays reads the facts, and chooseDisplay decides from that list alone,
 * without asking SDL again. A screenDisplay that cannot be followed falls back on the position
 * rule and carries a warning in the result. Apart from these, keepToTheNamedXScreen reads DISPLAY
 * and sets an SDL hint.
 */
#include "app/host_display_choice.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>

namespace host {
namespace {

// The Parts' rule without a chosen display: the one that holds the
// position gives the size; without one, the first whose mode is known.
DisplayChoice byPosition(const std::vector<DisplayFacts>& displays, int x, int y) {
    DisplayChoice choice;
    choice.windowX = x;
    choice.windowY = y;
    for (size_t i = 0; i < displays.size(); ++i) {
        const DisplayFacts& d = displays[i];
        if (!d.boundsKnown)
            continue;
        // The right and bottom edges are outside: with two displays 1920 wide side by side, x =
        // 1920 belongs to the second.
        const bool inside = x >= d.x && x < d.x + d.w && y >= d.y && y < d.y + d.h;
        if (inside) {
            // A display that holds the position but has no known mode does not end the search, so
            // another one may still give the size.
            if (d.modeKnown) {
                choice.display = int(i);
                choice.width = d.modeW;
                choice.height = d.modeH;
                return choice;
            }
            continue;
        }
        // Only the first known mode is taken here; a later display that holds the position still
        // replaces it.
        if ((choice.width == -1 || choice.height == -1) && d.modeKnown) {
            choice.display = int(i);
            choice.width = d.modeW;
            choice.height = d.modeH;
        }
    }
    return choice;
}

}  // namespace

DisplayChoice chooseDisplay(const std::vector<DisplayFacts>& displays, int screenDisplay, int screenX, int screenY,
                            int undefinedPosition) {
    if (screenDisplay < 0)
        return byPosition(displays, screenX, screenY);
    const int count = int(displays.size());
    // The count is tested first, since the other two tests index the list.
    if (screenDisplay >= count || !displays[size_t(screenDisplay)].boundsKnown ||
        !displays[size_t(screenDisplay)].modeKnown) {
        DisplayChoice choice = byPosition(displays, screenX, screenY);
        choice.warning = "screenDisplay " + std::to_string(screenDisplay) + ": " +
                         (screenDisplay >= count ? "the system shows " + std::to_string(count) + " display" +
                                                       (count == 1 ? "" : "s") + " (numbered from 0)"
                                                 : std::string("the system tells neither its place nor its mode")) +
                         "; the window goes on display " + std::to_string(choice.display);
        return choice;
    }
    const DisplayFacts& d = displays[size_t(screenDisplay)];
    // Only earlier displays are compared, so display 0 is never turned away here.
    for (int i = 0; i < screenDisplay; ++i) {
        const DisplayFacts& earlier = displays[size_t(i)];
        if (earlier.boundsKnown && earlier.x == d.x && earlier.y == d.y) {
            DisplayChoice choice = byPosition(displays, screenX, screenY);
            choice.warning = "screenDisplay " + std::to_string(screenDisplay) + ": display " +
                             std::to_string(screenDisplay) + " begins where display " + std::to_string(i) +
                             " does (" + std::to_string(d.x) + ", " + std::to_string(d.y) +
                             "), as the screens of an X server of several screens do; the window goes on display " +
                             std::to_string(choice.display) +
                             ": name the screen in DISPLAY instead (\":0.1\" for the second screen of \":0\")";
            return choice;
        }
    }
    DisplayChoice choice;
    choice.display = screenDisplay;
    choice.width = d.modeW;
    choice.height = d.modeH;
    // Both coordinates must be set; with one alone the window is centred on both axes.
    const bool placed = screenX != undefinedPosition && screenY != undefinedPosition;
    // On a display that begins at x = 1920, a screenX of 100 gives 2020 on the desktop.
    choice.windowX = placed ? d.x + screenX : int(SDL_WINDOWPOS_CENTERED_DISPLAY(screenDisplay));
    choice.windowY = placed ? d.y + screenY : int(SDL_WINDOWPOS_CENTERED_DISPLAY(screenDisplay));
    return choice;
}

std::vector<DisplayFacts> systemDisplays() {
    std::vector<DisplayFacts> displays;
    // A failure gives a negative count: the loop does not run and the list stays empty.
    const int count = SDL_GetNumVideoDisplays();
    for (int i = 0; i < count; ++i) {
        DisplayFacts facts;
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(i, &bounds) == 0) {
            facts.boundsKnown = true;
            facts.x = bounds.x;
            facts.y = bounds.y;
            facts.w = bounds.w;
            facts.h = bounds.h;
        }
        SDL_DisplayMode mode;
        if (SDL_GetCurrentDisplayMode(i, &mode) == 0) {
            facts.modeKnown = true;
            facts.modeW = mode.w;
            facts.modeH = mode.h;
        }
        // Added even when nothing is known of it, so that an index in the list stays SDL's display
        // number.
        displays.push_back(facts);
    }
    return displays;
}

}  // namespace host

namespace host {

int xScreenOf(const char* displayName) {
    if (!displayName)
        return -1;
    const char* colon = std::strrchr(displayName, ':');
    if (!colon)
        return -1;
    const char* dot = std::strchr(colon, '.');
    if (!dot || dot[1] < '0' || dot[1] > '9')
        return -1;
    char* end = nullptr;
    const long screen = std::strtol(dot + 1, &end, 10);
    // Text after the digits (":0.1a") gives -1, and the limit also catches a number too large for
    // strtol.
    return *end == '\0' && screen <= 255 ? int(screen) : -1;
}

void keepToTheNamedXScreen() {
    if (xScreenOf(std::getenv("DISPLAY")) > 0)
        SDL_SetHintWithPriority(SDL_HINT_VIDEO_X11_XRANDR, "0", SDL_HINT_DEFAULT);
}

}  // namespace host
