#pragma once
// Where the application updater answers the scripts' two update questions.
// The updater sits above this layer and installs itself here while it
// exists; the script API asks through this seam and never names it. While
// none is installed, current() is null and the scripts are told so.
#include <exception>
#include <memory>

namespace base {

// Thrown by the updater's start in the host's service list when it has
// started a staged update: the process must end (exit code 1) and leave the
// terminal to the new version.
class ExceptionUpdateStarted : public std::exception {
public:
    const char* what() const noexcept override { return "update started"; }
};

class UpdateService {
public:
    virtual ~UpdateService() = default;

    // True once a new version has been downloaded and verified.
    virtual bool updateReady() = 0;
    // Launches a staged new version as a separate process when one checks
    // out; false when there is nothing to launch. The host goes on running.
    // At most one launch per process: once one was made, every later call
    // is true and launches nothing.
    virtual bool tryStartUpdate() = 0;

    // The installed updater, or null. Any thread.
    static std::shared_ptr<UpdateService> current();
    // Installs the updater (null: none any more).
    static void setCurrent(std::shared_ptr<UpdateService> service);
};

}  // namespace base
