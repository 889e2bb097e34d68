// Opening documents and addresses with the desktop opener. The text comes
// from scripts and from the network, so it is handed over as one element of
// the argument vector: no shell ever sees it, and no character of it can
// change or extend the command.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

#include "engine/core/log.h"
#include "engine/platform/core.h"

extern char** environ;

namespace engine::platform {

void osExecute(const char* text) {
    if (!text)
        return;
    char opener[] = "xdg-open";
    char* argv[] = {opener, const_cast<char*>(text), nullptr};
    pid_t child = 0;
    // The opener is a shell script whose pipes expect SIGPIPE to end a
    // writer; the terminal itself ignores it.
    posix_spawnattr_t attributes;
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    const bool attributesMade = posix_spawnattr_init(&attributes) == 0;
    const bool attributesReady = attributesMade && posix_spawnattr_setsigdefault(&attributes, &pipeSignal) == 0 &&
                                 posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF) == 0;
    // A missing opener is not an error of the caller's: it is only noted.
    const int result = posix_spawnp(&child, opener, nullptr, attributesReady ? &attributes : nullptr, argv, environ);
    if (attributesMade)
        posix_spawnattr_destroy(&attributes);
    if (result != 0) {
        log::warning("osExecute: can't run xdg-open (%d)", result);
        return;
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace engine::platform
