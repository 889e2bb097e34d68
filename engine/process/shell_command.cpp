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
    const std::string line = folder.empty() ? command : "cd " + quoteForShell(folder) + " && " + command;
    return {kShell, "-c", line};
}

}  // namespace engine::process
