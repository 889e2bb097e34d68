#pragma once
// A game folder published with the build's publishing tool
// (make_game_bundle) and the terminal run on what it published, as a
// terminal's installer would lay it out.
#include "tests/app/process_runner.h"

namespace process_test {

// The publishing tool beside the terminal of this build.
inline const char* const kGameBundleTool = "../tools/make_game_bundle";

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
