// The terminal process. The host's start-up, frame loop and script world are
// not built yet: for now it sets up logging, mounts its file systems and says
// what it can run.
#include <cstdio>
#include <exception>

#include "app/logging.h"
#include "app/version.h"

int main(int argc, char** argv) {
    vek::logging::setUp();
    try {
        LOG_INFO << vek::kBannerPrefix << vek::kBuildNumber << "-1";
        LOG_INFO << "the host (window, script world, frame loop) is not built yet; nothing more to run";
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return -1;
    }
}
