#pragma once
// A game folder published with the build's publishing tool
// (make_game_bundle) and the terminal run on what it published, as a
// terminal's installer would lay it out.
#include <algorithm>
#include <string>

#include "tests/app/process_runner.h"

namespace process_test {

// The publishing tool beside the terminal of this build.
inline const char* const kGameBundleTool = "../tools/make_game_bundle";

// A line "path: reason" of a file of the folder "game" as the tool writes
// it: "make_game_bundle: ", the path from the game folder given, in quotes,
// and the reason.
inline std::string toolLine(const std::string& line) {
    const size_t colon = std::min(line.find(": "), line.size());
    return "make_game_bundle: \"game/" + line.substr(0, colon) + "\"" + line.substr(colon);
}

struct PublishedRun {
    ProcessResult published;  // the tool's run
    ProcessResult terminal;   // the terminal's run; not run when publishing failed
};

// Publishes `work`/game into `work`/published and runs the terminal in a
// copy of the publication.
inline PublishedRun publishAndRun(const WorkFolder& work) {
    PublishedRun r;
    r.published = run(work, {"game", "published"}, std::chrono::seconds(60), kGameBundleTool);
    if (r.published.exitCode != 0)
        return r;
    WorkFolder terminal;
    terminal.copyFrom(work.path() / "published");
    r.terminal = run(terminal, {}, std::chrono::seconds(120));
    return r;
}

}  // namespace process_test
