#include "app/host_frame.h"

#include <SDL2/SDL.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "app/host_outage.h"
#include "app/host_services.h"
#include "app/host_startup.h"
#include "app/host_state.h"
#include "app/host_stop_signal.h"
#include "app/host_window.h"
#include "app/host_world.h"
#include "lua/core/main_entry.h"
#include "lua/world/lua_instance.h"
#include "base/build_mode.h"
#include "base/vek_params.h"
#include "engine/platform/core.h"
#include "engine/platform/frame_update.h"
#include "engine/core/engine_time.h"
#include "engine/core/log.h"
#include "engine/fs/data_folder_hold.h"
#include "engine/fs/file.h"
#include "engine/scene/update_id.h"
#include "engine/scene/stage.h"
#include "engine/sound/sound_system.h"
#include "bundle/res_async_loader.h"
#include "bundle/res_collector.h"
#include "bundle/run_state.h"
#include "engine/core/rng.h"

namespace host {
namespace {

constexpr uint32_t kSlowPcDelayMs = 50;
constexpr uint32_t kMinimisedDelayMs = 100;
constexpr int kFramesPerMeasure = 50;

std::function<void()>& frameProbe() {
    static std::function<void()> step;
    return step;
}

void runFrameProbe() {
    if (frameProbe())
        frameProbe()();
}

void slowPcDelay() {
    if (HostState::instance().emulSlowPC)
        SDL_Delay(kSlowPcDelayMs);
}

void draw() {
    engine::Stage* stage = engine::Stage::instance().get();
    if (!engine::platform::beginRendering())
        return;
    if (stage) {
        const engine::Color clear = engine::core::getClearColor();
        const engine::VectorT2<int> size = engine::core::getDrawableSize();
        stage->render(&clear, engine::Rect(0, 0, size.x, size.y));
    }
    engine::platform::swapDisplayBuffers();
}

void measureFrameRate() {
    HostState& host = HostState::instance();
    const int32_t now = engine::getTimeMS();
    if (!host.measureStarted) {
        host.measureStarted = true;
        host.lastMeasureTime = now;
    }
    if (++host.framesSinceMeasure > kFramesPerMeasure) {
        if (now != host.lastMeasureTime) {
            const float elapsed = float(uint32_t(now) - uint32_t(host.lastMeasureTime));
            host.framesPerSecond = int(float(host.framesSinceMeasure) / elapsed * 1000.0f + 0.5f);
        }
        host.lastMeasureTime = now;
        host.framesSinceMeasure = 0;
    }
    bundle::ResCollector::instance().framesPerSecond = host.framesPerSecond;
}

void startMainScript() {
    bundle::ResAsyncLoader::reset();
    const std::shared_ptr<base::VekParams> params = base::VekParams::current();
    std::string name = params ? params->getString("main", "") : std::string();
    if (base::runsBundle(base::buildMode(params)))
        name = bundle::ResCollector::instance().getMainScriptName();
    HostState& host = HostState::instance();
    if (host.luaInstances.empty())
        throw std::runtime_error("no script world to start the main script in");
    const std::shared_ptr<LuaInstance> world = host.luaInstances.back();
    bundle::ResCollector::instance().markBlockId = 0;
    lua::core::callMainEntry(*world->context(), name);
    host.mainStarted = true;
}

// The world's end for "_exit": a handler that raises while the actors leave
// the stage (a parent-change handler) or while the world is torn down is
// logged, and the end goes on, so that the terminal ends as the script asked
// (with 0) instead of taking the error for a failed frame and building the
// world again.
void endWorldForExit() {
    const auto logged = [](const char* step, const auto& run) {
        try {
            run();
        } catch (const std::exception& error) {
            engine::log::error(std::string("_exit: ") + step + " raised: " + error.what());
        }
    };
    if (engine::Stage* stage = engine::Stage::instance().get())
        logged("a handler, as the actors left the stage,", [stage] { stage->removeChildren(); });
    logged("the world's end", [] { destroyScriptWorld(); });
}

// Takes the pending command; true for "_exit".
bool takeCommand(bool showsWarning) {
    vek::RunState& run = vek::RunState::instance();
    if (!engine::platform::isRendererReady() || run.mainScriptName.empty())
        return false;
    const std::string command = std::move(run.mainScriptName);
    run.mainScriptName.clear();
    const std::string data = std::move(run.runData);
    run.runData.clear();
    if (showsWarning) {
        run.setWarningShown(true);
        beginOutageIfAny();
    } else if (command != "_exitLoader") {
        run.setWarningShown(false);
        run.setWarning(vek::WT_NONE, "");
    }
    if (command == "_exitLoader") {
        outageWorldStarts();
        startMainScript();
        HostState::instance().appState = AppState::Running;
        return false;
    }
    if (command == "_exit") {
        endWorldForExit();
        return true;
    }
    if (engine::Stage* stage = engine::Stage::instance().get())
        stage->removeChildren();
    destroyScriptWorld();
    // No page to show the outage: the stage stays empty while the
    // configuration is downloaded again.
    if (showsWarning && outageWithoutMessagePage()) {
        HostState::instance().appState = AppState::None;
        return false;
    }
    applyCursorAndDebug(false);
    try {
        switchConfiguration(command, data);
    } catch (...) {
        // The message configuration could not be read: the warning is still
        // to be shown, so the next world tries again, and the switch fails
        // as a failing frame does, each time, until the third failure ends
        // the process where a supervisor sees it.
        if (showsWarning)
            run.setWarningShown(false);
        throw;
    }
    return false;
}

// The read-only view of "data/" that scripts and resources read from.
engine::file::STDFileSystem& dataFileSystem() {
    static engine::file::STDFileSystem fileSystem(true);
    return fileSystem;
}

void mountDataFolder() {
    HostState& host = HostState::instance();
    if (!host.dataFolderMounted) {
        const std::string path = engine::file::getRootFileSystem().getFullPath("data/");
        dataFileSystem().setPath(path.c_str());
        engine::file::mount(&dataFileSystem());
        host.dataFolderMounted = true;
    }
    // A data folder this process does not keep (another one does, or its
    // disk is missing) is not written: the loader reads what is there.
    if (!engine::file::dataFolderHoldRefusal(engine::file::getWritableFileSystem().getPath()).empty())
        return;
    engine::file::makeDirectory("data");
    // A write that fails is reported by its result, not by an exception:
    // both end start-up the same way, since the loader's cache lives here.
    bool written = false;
    try {
        engine::file::deleteFile("quva.test", engine::Silent);
        written = engine::file::writeFile("quva.test", "", 0, engine::ReportError) &&
                  engine::file::deleteFile("quva.test", engine::ReportError);
    } catch (const std::exception&) {
        written = false;
    }
    if (!written)
        throw std::runtime_error("can't write to cache directory");
}

// The host's part of a main world's first frame, after the services have
// started: the data folder (mounted once) and its write test, the time
// factor, the host's listeners, the cursor and the statistics overlay, then
// the start of the world's script loading.
void prepareMainWorld() {
    mountDataFolder();
    const std::shared_ptr<base::VekParams> params = base::VekParams::current();
    if (params && params->has("timeFactor"))
        engine::setTimeFactor(params->getInt("timeFactor", 1));
    listenToWindowAndStage();
    applyCursorAndDebug(true);
    startScriptLoading();
}

}  // namespace

void setFrameProbe(std::function<void()> step) { frameProbe() = std::move(step); }

void runFrameProbeStep() { runFrameProbe(); }

void drawStageFrame() { draw(); }

bool appUpdate() {
    engine::core::nextUpdateId();
    HostState& host = HostState::instance();
    if (isScreenFlipped() != host.screenFlipped)
        fitStageToWindow();
    engine::updateTimeMS();
    // The sound system's frame step (host_sound.h): the sounds' ends reach
    // their players before the worlds update.
    if (engine::SoundSystem::instance)
        engine::SoundSystem::instance->update();
    measureFrameRate();
    rng::randomReal();
    forEachWorld([](LuaInstance& world) { world.update(); });
    if (host.appState == AppState::Running && host.minimised)
        SDL_Delay(kMinimisedDelayMs);
    bundle::ResAsyncLoader::pump();

    vek::RunState& run = vek::RunState::instance();
    bool showsWarning = false;
    if (run.hasWarning() && !run.isWarningShown()) {
        run.runData.clear();
        run.setMainScriptName("local_message");
        showsWarning = true;
    } else if (host.appState == AppState::Loaded && messagePageCanRun()) {
        createScriptWorld();
        host.appState = AppState::WorldReady;
        run.runData.clear();
        run.setMainScriptName("_exitLoader");
    }
    return takeCommand(showsWarning);
}

int appFrame() {
    HostState& host = HostState::instance();
    slowPcDelay();
    // A load that ends in this frame's update (a download's end) ends the
    // frame too: the first frame of the loaded store runs where a failing
    // frame is handled, whether the load ended at once or a while later.
    const std::shared_ptr<base::VekParams> before = base::VekParams::current();
    const bool wasLoading = !before || before->isLoading();
    const bool quit = engine::platform::update();
    slowPcDelay();
    const std::shared_ptr<base::VekParams> params = base::VekParams::current();
    if (wasLoading || !params || params->isLoading() || startTriesItsConfigurationAgain()) {
        loadingFrameStep();
        draw();
        return 0;
    }
    if (!host.firstFrameDone) {
        host.firstFrameDone = true;
        // The terminal is never its own local server: written before the
        // services start, so that the kiosk credit's service reads it so.
        params->setBool("localServer", false);
        fitWindowToDownloadedConfiguration(*params);
        startHostServices(*params);
        prepareMainWorld();
        host.appClose = params->getBool("app_close", true);
        setQuitEnds(host.appClose);
    }
    SDL_Window* window = engine::platform::getWindow();
    if (SDL_GL_MakeCurrent(window, engine::platform::getGLContext()) != 0)
        throwFormattedError("main5 SDL_GL_MakeCurrent(): %s", SDL_GetError());
    switchFrameStep();
    const bool exitRequested = appUpdate() || outageFrameStep();
    slowPcDelay();
    if (engine::Stage* stage = engine::Stage::instance().get())
        stage->update();
    frameUpdateHostServices();
    runFrameProbe();
    slowPcDelay();
    draw();
    // The operator's SIGINT is a quit as the window's close is.
    const bool interrupted = takeInterrupt();
    if ((quit || interrupted) && host.appClose)
        return 1;
    return exitRequested ? 1 : 0;
}

}  // namespace host
