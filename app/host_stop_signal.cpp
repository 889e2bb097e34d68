#include "app/host_stop_signal.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "base/logging.h"
#include "base/script_stop.h"

namespace host {
namespace {

constexpr int kOverdueExitCode = 255;  // -1, as after an error

void onStopOverdue(int) {
    static const char text[] =
        "the operator's stop (SIGTERM) was not taken in time: a native call does not return; "
        "ended without the release\n";
    const ssize_t written = write(STDERR_FILENO, text, sizeof text - 1);
    (void)written;
    _exit(kOverdueExitCode);
}

// Async-signal-safe only: one atomic, sigaction and alarm.
void onTerminate(int) {
    const int savedErrno = errno;
    if (base::script_stop::request()) {
        struct sigaction overdue = {};
        overdue.sa_handler = &onStopOverdue;
        sigemptyset(&overdue.sa_mask);
        sigaction(SIGALRM, &overdue, nullptr);
        alarm(kStopGraceSeconds);
    }
    errno = savedErrno;
}

}  // namespace

void installStopSignal() {
    struct sigaction terminate = {};
    terminate.sa_handler = &onTerminate;
    sigemptyset(&terminate.sa_mask);
    terminate.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &terminate, nullptr);
}

bool takeStop() {
    if (!base::script_stop::requested())
        return false;
    if (base::script_stop::take()) {
        alarm(0);
        LOG_INFO << "stopped by the operator (SIGTERM): ending in order";
    }
    return true;
}

}  // namespace host
