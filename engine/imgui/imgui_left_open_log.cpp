/*
 * Builds one line per cause and logs it only if the set did not hold it yet; the 64th distinct
 * line also brings the closing notice, and later reports end silently.
 */
#include "engine/imgui/imgui_left_open_log.h"

#include "engine/core/log.h"

namespace engine::imgui {

void LeftOpenLog::report(const std::string& origin, const std::string& what) {
    std::string line = "imgui: the render function";
    if (!origin.empty())
        line += " " + origin;
    line += " " + what;
    if (_logged.size() >= kMaxCauses || !_logged.insert(line).second)
        return;
    log::error(line);
    if (_logged.size() == kMaxCauses)
        log::error("imgui: render functions left " + std::to_string(kMaxCauses) +
                   " kinds of windows and stacks open; no more are logged");
}

}  // namespace engine::imgui
