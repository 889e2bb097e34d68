#pragma once
// The argument vector that runs a command line through the system shell,
// optionally in a working folder. The command is shell text on purpose (that
// is what the caller asks to run); the folder is data and is quoted, so no
// character of it can end the quoting or add a command.
#include <string>
#include <vector>

namespace engine::process {

// The shell that runs command lines.
inline constexpr const char* kShell = "/bin/sh";

// `text` in single quotes, each single quote inside written as '\''.
std::string quoteForShell(const std::string& text);

// {"/bin/sh", "-c", line}: the line is the command, or with a non-empty
// folder "cd '<folder>' && eval '<command>'", so that a folder that cannot
// be entered ends the shell with its own failure status and runs nothing,
// and every part of a command that is a list runs in the folder.
std::vector<std::string> shellCommand(const std::string& command, const std::string& folder);

}  // namespace engine::process
