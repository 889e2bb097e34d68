#include "engine/platform/display_loss.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "engine/core/log.h"
#include "engine/core/run_time_library.h"

namespace engine::platform {
namespace {

// SDL opens Xlib at run time; the process never links it. Only the opaque
// display pointer of its API is needed.
constexpr const char* kXlibFile = "libX11.so.6";
struct XDisplay;
using IOErrorHandler = int (*)(XDisplay*);
using SetIOErrorHandler = IOErrorHandler (*)(IOErrorHandler);
using DisplayString = char* (*)(XDisplay*);

struct Ending {
    int exitCode = 0;
    DisplayLossReport report = nullptr;
    DisplayString displayString = nullptr;
    std::atomic<bool> taken{false};
};

Ending& ending() {
    // Never destroyed: it must outlast anything an exit would destroy.
    static Ending* const state = new Ending();
    return *state;
}

std::string reasonFor(XDisplay* display, int error) {
    const Ending& state = ending();
    const char* name = display && state.displayString ? state.displayString(display) : nullptr;
    std::string reason = std::string("connection to X server \"") + (name ? name : "") + "\" broken";
    if (error != 0)
        reason += std::string(" (") + std::strerror(error) + ")";
    return reason;
}

// Xlib requires that this does not return.
int onIOError(XDisplay* display) {
    const int error = errno;
    Ending& state = ending();
    // Another thread that found the loss as well: the first one ends the
    // process once it has said why.
    if (state.taken.exchange(true))
        for (;;)
            pause();
    if (state.report)
        state.report(reasonFor(display, error));
    // What the log's thread still holds, within a bound: the process ends
    // at once.
    engine::log::flushOutput(std::chrono::milliseconds(200));
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    _exit(state.exitCode);
}

}  // namespace

bool endProcessOnDisplayLoss(int exitCode, DisplayLossReport report) {
    void* xlib = run_time_library::openIfLoaded(kXlibFile);
    if (!xlib)
        return false;
    std::string error;
    SetIOErrorHandler setHandler = nullptr;
    if (!run_time_library::resolve(xlib, "XSetIOErrorHandler", setHandler, kXlibFile, error))
        return false;
    Ending& state = ending();
    run_time_library::resolve(xlib, "XDisplayString", state.displayString, kXlibFile, error);
    state.exitCode = exitCode;
    state.report = report;
    setHandler(&onIOError);
    return true;
}

}  // namespace engine::platform
