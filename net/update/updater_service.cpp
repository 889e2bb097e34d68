/*
 * Builds the updater's settings from the parameters and runs the updater's life in the order
 * start, stop, release. Two function-level statics hold the state: the updater in use and the
 * build it started. When a staged build takes over at start-up, control leaves start by an
 * exception. Otherwise the updater is installed, and release takes over the build it may have
 * started since.
 */
#include "net/update/updater_service.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "base/config_download.h"
#include "base/logging.h"
#include "base/platform_values.h"
#include "base/vek_params.h"
#include "engine/fs/file.h"
#include "engine/fs/std_file_system.h"
#include "engine/process/update_hand_over.h"
#include "net/update/no_cache_query.h"
#include "net/update/update_crypto.h"

namespace vek {
namespace {

// Null before start and after release, which is how the methods below tell whether there is an
// updater.
std::shared_ptr<AppUpdater>& installed() {
    static std::shared_ptr<AppUpdater> updater;
    return updater;
}

// Held apart from the updater, so the build outlives the updater's destruction.
std::shared_ptr<StartedBuild>& started() {
    static std::shared_ptr<StartedBuild> build;
    return build;
}

// The platform's name and `ver_type`: "linux-x64-1".
std::string platformTag() {
    return base::getPlatformSystemName() + "-" + std::to_string(base::getPlatformSystemType());
}

}  // namespace

std::string UpdaterService::stagingFolderName() { return "data/app/" + platformTag(); }

UpdaterService::Setup UpdaterService::Setup::fromParams(base::VekParams& params) {
    Setup setup;
    AppUpdater::Settings& s = setup.updater;
    setup.platformId = base::getPlatformSystem();
    s.platformId = setup.platformId;
    s.platformVariant = base::getPlatformSystemType();
    bool local = false;
    std::string base;
    // A missing location is no error here: remoteFolder then keeps its default.
    try {
        base = params.getHiddenLocation(true, &local, 0);
    } catch (const std::out_of_range&) {
        base.clear();  // an empty location: no server
    }
    // "app/" is joined without a separator, so the location has to end in a slash: "x/" gives
    // "x/app/linux-x64-1/".
    if (!local && !base.empty())
        s.remoteFolder = base + "app/" + platformTag() + "/";
    s.allowPlainHttp = params.getBool(base::kAllowPlainHttpParameter, false);
    s.stagingFolder = engine::file::getWritableFileSystem().getFullPath(stagingFolderName().c_str());
    s.publicKey = updatePublicKey(params);
    // An update's new build is the build it was started as, whatever
    // number it was made with: it never starts that build again.
    s.programBuild = std::max(s.programBuild, engine::process::buildStartedAs());
    s.waitUpdate = params.getBool("waitUpdate", false);
    s.argumentText = params.getArgs();
    s.noCacheQuery = &makeNoCacheQuery;
    return setup;
}

void UpdaterService::start(const Setup& setup) {
    if (installed())
        return;
    auto updater = std::make_shared<AppUpdater>(setup.updater);
    if (updater->tryStartUpdate() && setup.platformId != 4) {
        // Stored before the throw: this updater is never installed, so release could not fetch the
        // build from it.
        started() = updater->startedBuild();
        // The exit code that follows is this line's, not a failure's.
        if (started()->followed() && engine::process::channelToRunFollower() >= 0)
            LOG_INFO << "update: build " << started()->build()
                     << " runs in place of this one, which ends once it has handed the terminal over: the run's "
                     << "follower (pid " << engine::process::runFollowerPid() << ") follows it";
        else if (started()->followed())
            LOG_INFO << "update: build " << started()->build()
                     << " runs in place of this one, which ends when it ends, with its exit code";
        else
            LOG_INFO << "update: build " << started()->build()
                     << " runs in place of this one, which ends with exit code 1";
        throw base::ExceptionUpdateStarted();
    }
    // Started before it is installed, so an exception here leaves nothing installed.
    updater->start();
    installed() = updater;
    base::UpdateService::setCurrent(updater);
}

// Leaves the updater installed, so a start before release does nothing.
void UpdaterService::stop() {
    if (installed())
        installed()->requestStop();
}

void UpdaterService::release() {
    // Withdrawn first, so the service no longer names an updater that is being destroyed. The
    // build is then copied before the reset, and only when there is one, which keeps a null from
    // overwriting a stored build.
    base::UpdateService::setCurrent(nullptr);
    if (installed() && installed()->startedBuild())
        started() = installed()->startedBuild();
    // The destructor stops and joins the thread.
    installed().reset();
}

std::shared_ptr<StartedBuild> UpdaterService::startedBuild() { return started(); }

}  // namespace vek
