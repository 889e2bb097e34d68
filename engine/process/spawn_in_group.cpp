#include "engine/process/spawn_in_group.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "engine/process/spawn_settings.h"

extern char** environ;

namespace engine::process {
namespace {

// Signals that a host commonly ignores or handles (the operator's stop, a
// broken pipe of the network code) and that a child's own programs expect to
// act by default; SIGINT is also how the host interrupts a child's group.
constexpr int kDefaultSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGCHLD, SIGALRM, SIGUSR1, SIGUSR2};

std::vector<char*> argumentPointers(const std::vector<std::string>& argv) {
    std::vector<char*> pointers;
    pointers.reserve(argv.size() + 1);
    for (const std::string& argument : argv)
        pointers.push_back(const_cast<char*>(argument.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

int configure(SpawnSettings& settings) {
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal : kDefaultSignals)
        sigaddset(&defaults, signal);
    int error = posix_spawnattr_setflags(&settings.attributes,
                                         POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    if (error == 0)
        error = posix_spawnattr_setpgroup(&settings.attributes, 0);
    if (error == 0)
        error = posix_spawnattr_setsigmask(&settings.attributes, &none);
    if (error == 0)
        error = posix_spawnattr_setsigdefault(&settings.attributes, &defaults);
    // In the child, at once: no descriptor opened by any thread of the host
    // at any time slips through, which a list taken beforehand could not promise.
    if (error == 0)
        error = posix_spawn_file_actions_addclosefrom_np(&settings.actions, 3);
    return error;
}

SpawnOutcome spawn(const std::vector<std::string>& argv) {
    SpawnSettings settings;
    if (!settings.ready())
        return {-1, ENOMEM};
    if (const int error = configure(settings); error != 0)
        return {-1, error};
    std::vector<char*> arguments = argumentPointers(argv);
    pid_t child = -1;
    // glibc reports a failed exec here (and reaps that child itself).
    const int error = posix_spawn(&child, arguments[0], &settings.actions, &settings.attributes, arguments.data(), environ);
    if (error != 0)
        return {-1, error};
    return {child, 0};
}
}  // namespace

SpawnOutcome spawnInNewGroup(const std::vector<std::string>& argv) {
    if (argv.empty())
        return {-1, EINVAL};
    return spawn(argv);
}

}  // namespace engine::process
