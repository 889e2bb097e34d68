#pragma once
// The back-office client's front door in the host's service list: the
// process-wide client made from the parameter store before the first main
// world's scripts run (it lives across restarts, so queued queries are still
// sent), its update once per frame, and its release at the end of the
// process, once the HTTP worker has stopped (its task is idle then).
#include "net/backoffice/client_main.h"

namespace vek {

struct BackOfficeService {
    using Setup = ClientMain::Settings;

    // Makes the process-wide client; one that exists already stays.
    static void start(const Setup& setup);
    // The client's update. Its own faults never leave it; a done callback's
    // exception does, and the frame loop restarts the world as for any
    // failing frame.
    static void frameUpdate();
    static void release();
};

}  // namespace vek
