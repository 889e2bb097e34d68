/*
 * Fits the stage into the window and passes SDL window events and stage events on to the script
 * worlds, the sound system and the platform layer. A size change reaches onWindowEvent, which
 * calls fitStageToWindow to refit the stage and then report the drawable size to the worlds.
 * HostState carries what outlives a call: the flip state, the minimised flag and the raw
 * listener's id, which listenToWindowAndStage stores and removeHostListeners needs.
 */
#include "app/host_window.h"

#include <SDL2/SDL.h>

#include <memory>

#include "app/host_services.h"
#include "app/host_state.h"
#include "app/stage_fit.h"
#include "base/vek_params.h"
#include "engine/platform/core.h"
#include "engine/platform/key_event.h"
#include "engine/scene/event_callback.h"
#include "engine/scene/event_ids.h"
#include "engine/scene/stage.h"
#include "engine/sound/sound_system.h"
#include "lua/world/lua_instance.h"

namespace host {
namespace {

// Modifier state without Num Lock and Caps Lock.
constexpr Uint16 kModifierMask = Uint16(~(KMOD_NUM | KMOD_CAPS));

}  // namespace

bool isScreenFlipped() {
    const std::shared_ptr<base::VekParams> params = base::VekParams::current();
    bool flipped = false;
    if (params && params->getBoolOpt("screen_flipped", flipped))
        return flipped;
    return accountingScreenOrientation() == 1;
}

void fitStageToWindow() {
    engine::Stage* stage = engine::Stage::instance().get();
    SDL_Window* window = engine::platform::getWindow();
    const bool flipped = isScreenFlipped();
    int dw = 0;
    int dh = 0;
    if (window)
        SDL_GL_GetDrawableSize(window, &dw, &dh);
    if (stage) {
        // An 800 x 480 drawable with a 1280 x 720 stage gives scale 0.625 at (0, 15); flipped,
        // scale -0.625 at (800, 465). Without a window both sizes stay 0, and the stage gets scale
        // 1 at the origin.
        const StageFit fit = computeStageFit(dw, dh, stage->getWidth(), stage->getHeight(), flipped);
        stage->setScale(fit.scale, fit.scale);
        stage->setPosition(fit.x, fit.y);
    }
    HostState::instance().screenFlipped = flipped;
    // Told last, so that a world's onResize finds the stage already fitted and screenFlipped up to
    // date.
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

void listenToWindowAndStage() {
    engine::Stage* stage = engine::Stage::instance().get();
    if (stage) {
        stage->addEventListener(engine::event_ids::STAGE_ACTIVATE, engine::EventCallback::fromFunction([](engine::Event*) {
            if (engine::SoundSystem::instance)
                engine::SoundSystem::instance->resume();
        }));
        stage->addEventListener(engine::event_ids::STAGE_DEACTIVATE, engine::EventCallback::fromFunction([](engine::Event*) {
            if (engine::SoundSystem::instance)
                engine::SoundSystem::instance->pause();
        }));
    }
    // The id is kept because this listener is later removed singly from the dispatcher, whereas
    // the stage's listeners are cleared all together.
    if (const engine::intrusive_ptr<engine::EventDispatcher> core = engine::platform::getDispatcher())
        HostState::instance().rawEventListenerId =
            core->addEventListener(engine::platform::EVENT_RAW_SDL, engine::EventCallback::fromFunction(&onWindowEvent));
}

void listenToStageKeys() {
    if (engine::Stage* stage = engine::Stage::instance().get())
        stage->addEventListener(engine::event_ids::KEY_DOWN, engine::EventCallback::fromFunction(&onStageKey));
}

void removeHostListeners() {
    HostState& host = HostState::instance();
    if (host.rawEventListenerId != -1)
        if (const engine::intrusive_ptr<engine::EventDispatcher> core = engine::platform::getDispatcher())
            core->removeEventListener(host.rawEventListenerId);
    // This takes the key listener of listenToStageKeys off as well, so a later world has to add
    // both sets again.
    if (engine::Stage* stage = engine::Stage::instance().get())
        stage->removeAllEventListeners();
}

void onWindowEvent(engine::Event* event) {
    const auto* sdl = static_cast<const SDL_Event*>(event ? event->userData : nullptr);
    // SDL_Event is a union: its window member may be read only once the type says that it is a
    // window event.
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
    // SDL sends this for every change of size, whether made by the user or by a call, so
    // SDL_WINDOWEVENT_RESIZED needs no case.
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
    // The whole masked state is compared: Left Alt together with Shift does not match, while Caps
    // Lock or Num Lock makes no difference.
    if (sym.scancode == SDL_SCANCODE_RETURN && modifiers == KMOD_LALT) {
        const std::shared_ptr<base::VekParams> params = base::VekParams::current();
        if (params && !params->isFullScreen() && !params->isBorderless())
            engine::platform::toggleFullscreen(-1);
    } else if (sym.scancode == SDL_SCANCODE_F12 && modifiers == KMOD_LCTRL) {
        engine::platform::requestQuit();
    }
}

}  // namespace host
