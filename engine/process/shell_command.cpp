#include "engine/process/shell_command.h"

namespace engine::process {

std::string quoteForShell(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    quoted += '\'';
    return quoted;
}

std::vector<std::string> shellCommand(const std::string& command, const std::string& folder) {
    // The command goes through eval, so that all of it runs after the cd: a
    // list such as "a & b" or "a; b" after a bare "&&" would run b in the
    // host's folder (or after a cd that failed).
    const std::string line =
        folder.empty() ? command : "cd " + quoteForShell(folder) + " && eval " + quoteForShell(command);
    return {kShell, "-c", line};
}

}  // namespace engine::process
