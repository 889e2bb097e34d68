#pragma once
// The updater's front door in the host's service list, first of all: a
// staged build that checks out is started at once and the process ends
// (base::ExceptionUpdateStarted); otherwise the updater's thread starts and
// the scripts' two update questions are answered by it until release. The
// build it started, at start-up or for a script, is kept past the release:
// the host hands the terminal over to it at the end of the process.
#include "net/update/app_updater.h"

namespace base {
class VekParams;
}

namespace vek {

struct UpdaterService {
    struct Setup {
        AppUpdater::Settings updater;
        // The platform id: on platform 4 a staged build is not started at
        // start-up.
        int32_t platformId = 3;

        // The remote folder from the first base location (none when it is
        // a local folder), the staging folder "data/app/<tag>" in the
        // writable folder, `ver_type`, `waitUpdate`, the command-line text
        // and the key of `update_public_key`.
        static Setup fromParams(base::VekParams& params);
    };

    // The staging folder below the writable folder: "data/app/<tag>", the
    // tag the platform's name and `ver_type` ("linux-x64-1").
    static std::string stagingFolderName();

    static void start(const Setup& setup);
    static void frameUpdate() {}
    // The stop step: the thread's pause or transfer ends at once.
    static void stop();
    static void release();

    // The build an update started from this process, or null; kept until
    // the process ends.
    static std::shared_ptr<StartedBuild> startedBuild();
};

}  // namespace vek
