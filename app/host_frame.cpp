#include "app/host_frame.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/host_services.h"
#include "app/host_startup.h"
#include "app/host_state.h"
#include "app/stage_fit.h"
#include "app/host_world.h"
#include "lua/core/main_entry.h"
#include "lua/world/lua_instance.h"
#include "base/build_mode.h"
#include "base/vek_params.h"
#include "engine/platform/core.h"
#include "engine/platform/frame_update.h"
#include "engine/platform/key_event.h"
#include "engine/core/engine_time.h"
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
// Modifier state without Num Lock and Caps Lock.
constexpr Uint16 kModifierMask = Uint16(~(KMOD_NUM | KMOD_CAPS));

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

bool isFlipped() {
    const std::shared_ptr<base::VekParams> params = base::VekParams::current();
    bool flipped = false;
    if (params && params->getBoolOpt("screen_flipped", flipped))
        return flipped;
    return accountingScreenOrientation() == 1;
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
    } else if (command != "_exitLoader") {
        run.setWarningShown(false);
        run.setWarning(vek::WT_NONE, "");
    }
    if (command == "_exitLoader") {
        startMainScript();
        HostState::instance().appState = AppState::Running;
        return false;
    }
    if (engine::Stage* stage = engine::Stage::instance().get())
        stage->removeChildren();
    destroyScriptWorld();
    if (command == "_exit")
        return true;
    applyCursorAndDebug(false);
    switchConfiguration(command, data);
    return false;
}

template <class Step>
void forEachWorld(Step step) {
    // By index, each world held while it is called: a script called here may
    // change the list, and copying the list would cost an allocation a frame.
    const std::vector<std::shared_ptr<LuaInstance>>& worlds = HostState::instance().luaInstances;
    for (size_t i = 0; i < worlds.size(); ++i) {
        const std::shared_ptr<LuaInstance> world = worlds[i];
        step(*world);
    }
}

}  // namespace

void setFrameProbe(std::function<void()> step) { frameProbe() = std::move(step); }

void fitStageToWindow() {
    engine::Stage* stage = engine::Stage::instance().get();
    SDL_Window* window = engine::platform::getWindow();
    const bool flipped = isFlipped();
    int dw = 0;
    int dh = 0;
    if (window)
        SDL_GL_GetDrawableSize(window, &dw, &dh);
    if (stage) {
        const StageFit fit = computeStageFit(dw, dh, stage->getWidth(), stage->getHeight(), flipped);
        stage->setScale(fit.scale, fit.scale);
        stage->setPosition(fit.x, fit.y);
    }
    HostState::instance().screenFlipped = flipped;
    forEachWorld([dw, dh](LuaInstance& world) { world.onResize(dw, dh); });
}

void applyCursorAndDebug(bool fit) {
    const std::shared_ptr<base::VekParams> params = base::VekParams::current();
    if (params && params->getString("cursor", "") == "soft")
        createSoftCursor();
    if (params && params->getBool("debugInfo", false))
        showDebugOverlay();
    if (fit)
        fitStageToWindow();
}

void onWindowEvent(engine::Event* event) {
    const auto* sdl = static_cast<const SDL_Event*>(event ? event->userData : nullptr);
    if (!sdl || sdl->type != SDL_WINDOWEVENT)
        return;
    HostState& host = HostState::instance();
    switch (sdl->window.event) {
    case SDL_WINDOWEVENT_MOVED: {
        const int x = sdl->window.data1;
        const int y = sdl->window.data2;
        forEachWorld([x, y](LuaInstance& world) { world.onMove(x, y); });
        break;
    }
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        fitStageToWindow();
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        host.minimised = true;
        forEachWorld([](LuaInstance& world) { world.onMinimize(); });
        break;
    case SDL_WINDOWEVENT_RESTORED:
        host.minimised = false;
        forEachWorld([](LuaInstance& world) { world.onRestore(); });
        break;
    default:
        break;
    }
}

void onStageKey(engine::Event* event) {
    auto* key = dynamic_cast<engine::platform::KeyEvent*>(event);
    if (!key || !key->data)
        return;
    const SDL_Keysym& sym = key->data->keysym;
    const Uint16 modifiers = Uint16(sym.mod & kModifierMask);
    if (sym.scancode == SDL_SCANCODE_RETURN && modifiers == KMOD_LALT) {
        const std::shared_ptr<base::VekParams> params = base::VekParams::current();
        if (params && !params->isFullScreen() && !params->isBorderless())
            engine::platform::toggleFullscreen(-1);
    } else if (sym.scancode == SDL_SCANCODE_F12 && modifiers == KMOD_LCTRL) {
        engine::platform::requestQuit();
    }
}

bool appUpdate() {
    engine::core::nextUpdateId();
    HostState& host = HostState::instance();
    if (isFlipped() != host.screenFlipped)
        fitStageToWindow();
    engine::updateTimeMS();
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
    } else if (host.appState == AppState::Loaded) {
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
    const bool quit = engine::platform::update();
    slowPcDelay();
    const std::shared_ptr<base::VekParams> params = base::VekParams::current();
    if (!params || params->isLoading()) {
        draw();
        return 0;
    }
    if (!host.firstFrameDone) {
        host.firstFrameDone = true;
        // The terminal is never its own local server: written before the
        // services start, so that the kiosk credit's service reads it so.
        params->setBool("localServer", false);
        startHostServices(*params);
        startServices();
        host.appClose = params->getBool("app_close", true);
    }
    SDL_Window* window = engine::platform::getWindow();
    if (SDL_GL_MakeCurrent(window, engine::platform::getGLContext()) != 0)
        throwFormattedError("main5 SDL_GL_MakeCurrent(): %s", SDL_GetError());
    const bool exitRequested = appUpdate();
    slowPcDelay();
    if (engine::Stage* stage = engine::Stage::instance().get())
        stage->update();
    frameUpdateHostServices();
    runFrameProbe();
    slowPcDelay();
    draw();
    if (quit && host.appClose)
        return 1;
    return exitRequested ? 1 : 0;
}

}  // namespace host
