// main's body: the two error policies of the process (a failing frame
// restarts the script world, within limits; anything else ends the process
// with an exit code), the build mode and the operator's stop.
#include "app/host_process.h"

#include <SDL2/SDL.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/all_bindings.h"
#include "app/host_error_screen.h"
#include "app/host_frame.h"
#include "app/host_frame_watch.h"
#include "app/host_heap.h"
#include "app/host_lua_links.h"
#include "app/host_outage.h"
#include "app/host_services.h"
#include "app/host_startup.h"
#include "app/host_state.h"
#include "app/host_stop_signal.h"
#include "app/host_update_hand_over.h"
#include "base/build_mode.h"
#include "base/logging.h"
#include "base/script_paths.h"
#include "base/script_stop.h"
#include "base/vek_params.h"
#include "bundle/config_download_fetcher.h"
#include "bundle/res_collector.h"
#include "engine/core/restorable.h"
#include "engine/fs/file.h"
#include "engine/http/http_request_task.h"
#include "engine/process/update_hand_over.h"
#include "engine/platform/core.h"
#include "lua/world/lua_class_registry.h"
#include "lua/world/lua_instance.h"
#include "lua/world/lua_context.h"
#include "script/cookie_store.h"
#include "script/crypto_library.h"
#include "script/installation_folder.h"

namespace host {
namespace {

// The frame, counted from the main script's start, at which build mode has
// collected its bundle.
constexpr int kBuildFrame = 120;

struct BuildRun {
    bool buildMode = false;
    bool stopAfterBuild = false;
    bool built = false;
};

// The release at the end may itself fail; the exit code must still be the
// one the run earned, and the failure is said once. A stop still pending is
// taken first, so that the release's own scripts are not ended.
void finalRelease() {
    takeStop();
    // A stop from here on is no script's to take: the restart in place asks for it.
    engine::process::markRunEnding();
    base::script_stop::beginEnding();
    sayEnding();
    try {
        appRelease(false);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
}

void createParameterStore(int argc, char** argv) {
    // Before the HTTP worker, the first thread that reads the environment.
    readStartAgainMark();
    auto params = std::make_shared<base::VekParams>();
    base::VekParams::setCurrent(params);
    // Before the configuration is read: its download needs the HTTP worker.
    startProcessBase(*params);
    bundle::installConfigDownload();
    // A server that fails the first try shows the outage at once; the
    // round's other tries go on behind it.
    params->endLoadAtFirstFailure();
    params->parse(argc, argv, [] {});
    // Again for every transfer of start-up: the configuration download has
    // applied them only for its own.
    bundle::applyTransferSettings();
}

// False when build mode must end the process: its server file is missing.
bool checkServerFile(base::VekParams& params) {
    const std::string main = params.getString("main", "");
    std::string server = params.getString("mainServer", "");
    if (server.empty())
        return true;
    server = luaUnit::absolutePath(main, server);
    const std::string file = server.substr(1) + ".lua";
    if (engine::file::exists(file)) {
        std::fprintf(stderr, "found server file '%s'\n", server.c_str());
        return true;
    }
    std::fprintf(stderr, "server file '%s.lua' not exist\n", server.c_str());
    return false;
}

// One frame under the frame watch, also when it fails.
int watchedFrame() {
    struct Watched {
        Watched() {
            const HostState& host = HostState::instance();
            setFrameWorld(host.luaInstances.empty() ? nullptr : host.luaInstances.back()->state());
            frameBegins();
        }
        ~Watched() { frameEnds(); }
    } watched;
    return appFrame();
}

// The frames of the protected run; true when the loop was left by a frame
// asking to end (or by the build step).
void runFrames(BuildRun& build, bool& lastFrameEnded) {
    const std::shared_ptr<base::VekParams> params = base::VekParams::current();
    if (params && params->getBool("debugInfo", false))
        showDebugOverlay();
    int frameCount = 0;
    for (;;) {
        lastFrameEnded = false;
        const int result = watchedFrame();
        lastFrameEnded = result != 0;
        if (build.buildMode && isMainStarted()) {
            if (frameCount == kBuildFrame) {
                bundle::ResCollector::instance().releaseBundle();
                bundle::ResCollector::instance().release();
                if (build.stopAfterBuild) {
                    build.built = true;
                    return;
                }
                frameCount = kBuildFrame + 1;
            } else if (frameCount < kBuildFrame) {
                ++frameCount;
            }
        }
        if (result != 0 || takeStop())
            return;
    }
}

int runUnderHandlers(int argc, char** argv, BuildRun& build) {
    try {
        // Before anything of the installation is read: a build that an
        // update started waits for the old one to let go of it.
        awaitUpdateHandOver();
        engine::Restorable::clearRegistry();
        if (SDL_Init(0) != 0) {
            SDL_Log("Unable to initialize SDL: %s", SDL_GetError());
            throw std::runtime_error("");
        }
        engine::platform::initMainThread();
        installCoreLuaHost();
        createParameterStore(argc, argv);
        script::VekCookie::setInstance(std::make_shared<script::VekCookie>());
        appRun();

        const std::shared_ptr<base::VekParams> params = base::VekParams::current();
        // appFrame runs the engine update itself: a second update here would
        // swallow a quit request made while the configuration loads.
        while (params->isLoading()) {
            if (appFrame() != 0 || takeStop()) {
                finalRelease();
                return 0;
            }
        }

        const base::BuildMode mode = base::buildMode(params);
        build.buildMode = base::collectsBundle(mode);
        build.stopAfterBuild = build.buildMode && !params->getBool("run_after_build", false);
        if (!base::runsBundle(mode) && !checkServerFile(*params)) {
            finalRelease();
            return -1;
        }

        bool lastFrameEnded = false;
        for (;;) {
            try {
                runFrames(build, lastFrameEnded);
                break;
            } catch (const ExceptionUpdateStarted&) {
                throw;  // the updater's start: the process ends, no restart
            } catch (const luaUnit::ScriptStopped& e) {
                // A script of the game world that the stop ended as it ran.
                LOG_INFO << base::script_stop::endedLine("game", e.script());
                takeStop();
                break;
            } catch (const std::exception& e) {
                // The operator's stop ends the script with an error: the
                // process ends instead of rebuilding the world.
                if (takeStop())
                    break;
                base::logging::logFormattedError("rl error: %s", e.what());
                if (showsErrors()) {
                    // A developer's run: the error stays on the screen
                    // until the game is published again, which no count of
                    // failures ends.
                    const std::string error = e.what();
                    appRelease(true);
                    if (showErrorUntilPublished(error))
                        continue;
                    break;
                }
                if (appRelease(true))
                    throw;
                if (lastFrameEnded)
                    break;
            }
        }
        finalRelease();
        return 0;
    } catch (const ExceptionUpdateStarted&) {
        finalRelease();
        return 1;
    } catch (const FollowerGone& e) {
        // Nothing of the installation was taken yet.
        LOG_ERROR << e.what();
        return -1;
    } catch (const NoDataFolder& e) {
        LOG_ERROR << e.what();
        std::fprintf(stderr, "%s\n", e.what());
        std::fflush(stderr);
        finalRelease();
        return kNoDataFolderExitCode;
    } catch (const std::exception& e) {
        // A configuration script ended by the operator's stop.
        if (takeStop()) {
            finalRelease();
            return 0;
        }
        std::fprintf(stderr, "%s\n", e.what());
        std::fflush(stderr);
        finalRelease();
        return -1;
    }
}

// The exit code the run earned.
int ownExitCode(int result, const BuildRun& build) {
    // A script's os.exit ended the terminal: its code, as it asked.
    if (base::script_stop::requested() && base::script_stop::cause() == base::script_stop::Cause::ScriptExit)
        return base::script_stop::exitCode();
    if (build.buildMode)
        return build.built ? 1 : -1;
    return result;
}

// Returns when the restart is given up: a stop came before its exec (the
// process then ends with the stop's exit code) or the exec failed (it ends
// with -1, where a supervisor starts it again).
int startAgainInPlace(char** argv, int ended) {
    std::fflush(nullptr);
    // An update's new build was told its installation's folder, which the
    // start took out of the environment: the same process is the same
    // installation again (its store, its single-instance lock).
    const std::string& folder = script::installationFolder();
    if (engine::process::execInPlace(argv, folder != script::ownProgramFolder() ? folder : std::string(),
                                     startsAgainInPlace(), [] { return base::script_stop::requested(); })) {
        std::fprintf(stderr, "the terminal does not start again in place: a stop came first\n");
        std::fflush(stderr);
        return base::script_stop::requested() &&
                       base::script_stop::cause() == base::script_stop::Cause::ScriptExit
                   ? base::script_stop::exitCode()
                   : ended;
    }
    std::fprintf(stderr, "the terminal cannot start again in place: %s\n", std::strerror(errno));
    std::fflush(stderr);
    return 255;
}

}  // namespace

int runProcess(int argc, char** argv) {
    // While no other thread runs (each takes the name of the thread that makes it).
    engine::process::nameAfterProgram();
    keepFreedHeap();
    script::takeInstallationFolder(takeHandOverRecord());
    installStopSignal();
    startFrameWatch();
    base::logging::setUp();
    // Before the first world: every world the process makes receives these.
    registerAllBindings(luaUnit::LuaClassRegistry::instance());
    BuildRun build;
    const int result = runUnderHandlers(argc, argv, build);
    crypto::library::cleanUp();
    // While the stop watch runs: a followed update's stops pass through it.
    const int ended = handOverToUpdate(ownExitCode(result, build));
    endFrameWatch();
    endStopWatch();
    // The server of the configuration the process started with is back: the
    // terminal starts again in place, as the same process, after its
    // release in order, unless a stop came meanwhile or an update's new
    // build has taken the terminal over.
    if (startsAgainInPlace() && result == 0 && !takeStop() && !base::script_stop::requested() &&
        !updateWasStarted())
        return startAgainInPlace(argv, ended);
    return ended;
}

}  // namespace host
