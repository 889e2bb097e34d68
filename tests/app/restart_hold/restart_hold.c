// Preloaded into the terminal by the test of its restart in place: holds
// the two moments of the restart for RESTART_HOLD_MS each, so that the test
// can send a stop into each. The first is the step from the run's end to
// the restart (the flush of every stream before it), the second the exec
// itself, with the stops held. Each is said on standard error as it begins.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static void hold(const char* line) {
    const char* text = getenv("RESTART_HOLD_MS");
    if (!text || !*text)
        return;
    const long ms = atol(text);
    if (write(2, line, strlen(line)) < 0)
        return;
    struct timespec left = {ms / 1000, (ms % 1000) * 1000000L};
    // A signal's handler ends the hold early: what it was held for has come.
    nanosleep(&left, &left);
}

int fflush(FILE* stream) {
    static int (*real)(FILE*) = NULL;
    if (!real)
        real = (int (*)(FILE*))dlsym(RTLD_NEXT, "fflush");
    if (!stream)
        hold("restart hold: the run has ended\n");
    return real(stream);
}

int execv(const char* path, char* const argv[]) {
    static int (*real)(const char*, char* const[]) = NULL;
    if (!real)
        real = (int (*)(const char*, char* const[]))dlsym(RTLD_NEXT, "execv");
    if (strcmp(path, "/proc/self/exe") == 0) {
        hold("restart hold: the exec\n");
        // The image after it holds nothing more.
        unsetenv("RESTART_HOLD_MS");
    }
    return real(path, argv);
}
