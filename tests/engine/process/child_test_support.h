#pragma once
// Waiting for children in the process tests: polls that never wait in the
// code under test, with a limit that only keeps a broken test from hanging.
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>

#include "engine/process/child_process.h"

namespace process_test {

// Polls until the condition holds; false when the limit (15 s) passed first.
bool pollUntil(const std::function<bool()>& condition);

// The child's exit status once it has ended; nothing when the limit passed.
std::optional<int> awaitExit(engine::process::ChildProcess& child);

// A new empty folder below the system's temporary folder; its name ends in `leaf`.
std::string makeScratchFolder(const std::string& leaf);
void removeScratchFolder(const std::string& folder);

std::string readFile(const std::string& path);

// Polls until the process of that id runs `program` (its exec has happened);
// false when the limit passed first. A shell catches SIGINT until it execs,
// and an interrupt it takes in that moment is lost, so tests that interrupt
// a sleeping child wait for the sleep itself.
bool awaitProgram(pid_t pid, const std::string& program);

// True while a process of that id exists and has not ended (a zombie counts as ended).
bool processAlive(pid_t pid);

}  // namespace process_test
