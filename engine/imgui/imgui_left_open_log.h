#pragma once
// The log of what render functions leave open at the end of a frame (the
// frame's recovery closes it, and the same fault recurs every frame): each
// cause is logged once, with where the render function was defined, so
// that the line names the script and the window and does not fill the log
// at the frame rate.
#include <set>
#include <string>

namespace engine::imgui {

class LeftOpenLog {
public:
    // Logs "imgui: the render function <origin> <what>" unless that line
    // was logged before.
    void report(const std::string& origin, const std::string& what);

private:
    // After this many distinct lines (a window name made anew every frame)
    // a last line says that no more are logged.
    static constexpr size_t kMaxCauses = 64;
    std::set<std::string> _logged;
};

}  // namespace engine::imgui
