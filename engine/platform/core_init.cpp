// Start-up and release of the engine core, and the reset / restore of every
// GPU object around a loss of the GL context.
#include <pthread.h>

#include <chrono>
#include <stdexcept>

#include "engine/core/log.h"
#include "engine/core/restorable.h"
#include "engine/fs/file.h"
#include "engine/platform/core.h"
#include "engine/platform/engine_resource_types.h"
#include "engine/platform/frame_update.h"
#include "engine/platform/platform_state.h"
#include "engine/platform/pointer_input.h"
#include "engine/platform/system_files.h"
#include "engine/render/post_process_shaders.h"
#include "engine/render/post_process_tasks.h"
#include "engine/render/std_renderer.h"
#include "engine/render/video_driver.h"
#include "engine/render/video_driver_gles20.h"
#include "engine/res/load_context.h"
#include "engine/scene/draw/material.h"
#include "engine/scene/draw/std_material.h"
#include "engine/scene/event.h"
#include "engine/scene/stage.h"
#include "engine/sound/audio_device_close.h"
#include "engine/tasks/main_thread_link.h"

namespace engine::platform {

namespace detail {

// Brings up and takes down the window, the GL context and the drawing objects, with every step
// reading and writing one function-local static PlatformState. init makes the window, then the
// context, then the frame pacing and input flags, and ends in initRenderer, which builds driver,
// renderer and material on the current context. release deletes the drawing objects while that
// context still exists, then the stages, the files, the context and the window. reset and restore
// leave window and context alone; init hands both to Stage as function pointers.
PlatformState& PlatformState::instance() {
    static PlatformState platform;
    return platform;
}

void ensureDispatcher() {
    // An existing dispatcher is kept, so listeners added between initMainThread and init stay
    // registered.
    if (!PlatformState::instance().dispatcher)
        PlatformState::instance().dispatcher = new EventDispatcher;
}

void sendCoreEvent(int type, void* userData) {
    // The local reference keeps the dispatcher alive through the call, even if a listener causes
    // the state's pointer to be cleared.
    const intrusive_ptr<EventDispatcher> dispatcher = PlatformState::instance().dispatcher;
    if (!dispatcher)
        return;
    // The event lives on this stack frame: a listener must not keep its address after returning.
    Event event(type, false);
    event.phase = Event::kPhaseTarget;
    event.userData = userData;
    dispatcher->dispatchEvent(&event);
}

}  // namespace detail

namespace {

using detail::PlatformState;

// Callbacks that keep posting again must not hold the release forever.
constexpr int kMaxReleaseDrainRounds = 1000;

// The engine's main thread, as the lower layers and the HTTP tasks see it.
void recordMainThread() {
    // Runs from initMainThread and again from init; since release unbinds the tasks, the second
    // call is what binds them again for a repeated init.
    core::markMainThread();
    tasks::bindMainThread(core::getMainThreadQueue());
}

void* mainWindowForStage() { return getWindow(); }

// Attribute rows applied only when their field is not negative.
void setAttributeIfSet(SDL_GLattr attribute, int32_t value) {
    // Zero is a real request and is passed on; -1 leaves SDL's own default in force.
    if (value >= 0)
        SDL_GL_SetAttribute(attribute, value);
}

void setGlAttributes(const InitOptions& o) {
    setAttributeIfSet(SDL_GL_RED_SIZE, o.redSize);
    setAttributeIfSet(SDL_GL_GREEN_SIZE, o.greenSize);
    setAttributeIfSet(SDL_GL_BLUE_SIZE, o.blueSize);
    setAttributeIfSet(SDL_GL_ALPHA_SIZE, o.alphaSize);
    setAttributeIfSet(SDL_GL_DEPTH_SIZE, o.depthSize);
    setAttributeIfSet(SDL_GL_BUFFER_SIZE, o.bufferSize);
    setAttributeIfSet(SDL_GL_ACCELERATED_VISUAL, o.acceleratedVisual);
    // The version is fixed at 2.0 whatever the options say. SDL reads these attributes while it
    // creates the window and the context, so they must all be set before either exists.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    setAttributeIfSet(SDL_GL_MULTISAMPLEBUFFERS, o.multisampleBuffers);
    setAttributeIfSet(SDL_GL_MULTISAMPLESAMPLES, o.multisampleSamples);
    if (o.glesContext) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_EGL, 1);
    }
    // The new context shares no objects with one that is already current, and 0 for the release
    // behaviour means no flush when the context stops being current.
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_RELEASE_BEHAVIOR, 0);
    setAttributeIfSet(SDL_GL_DOUBLEBUFFER, o.doubleBuffer);
}

// Frames held to the display's rate where the swap holds none of them.
void startSwapRateLimit(int askedInterval) {
    PlatformState& state = PlatformState::instance();
    // Stopped first, so that the early return below cannot leave a limit from before running.
    state.swapLimit.stop();
    const char* driver = SDL_GetCurrentVideoDriver();
    // The interval is read back from SDL because the driver may not have accepted the one asked
    // for.
    if (!SwapRateLimit::needed(driver ? driver : "", askedInterval, SDL_GL_GetSwapInterval()))
        return;
    SDL_DisplayMode mode{};
    // The rate is 0 when SDL cannot give the mode, and also when the mode itself has no known
    // refresh rate.
    const int rate = SDL_GetWindowDisplayMode(state.window, &mode) == 0 ? mode.refresh_rate : 0;
    state.swapLimit.start(rate);
    // The division drops the fraction: a period of 16 ms is logged as 62 a second.
    logFormattedLine("frames held to %d a second (display rate %d): the swap gives no vertical sync",
                     int(std::chrono::seconds(1) / state.swapLimit.period()), rate);
}

bool fail(std::string& error, const char* what) {
    // SDL's error text is read before any further SDL call can replace it. The result is false
    // throughout, so callers can return it directly.
    error = std::string(what) + SDL_GetError();
    log::error(error);
    return false;
}

bool initRenderer(std::string& error) {
    detail::ensureDispatcher();
    const InitOptions& o = PlatformState::instance().options;
    file::init(o.companyName, o.appName);
    mountSystemFiles();
    // Needs a current context, which SDL_GL_CreateContext has left behind, and comes before the
    // driver is built.
    loadGLFunctions(reinterpret_cast<void* (*)(const char*)>(&SDL_GL_GetProcAddress));

    const VectorT2<int> display = getDisplaySize();
    logFormattedLine("display size: %d %d", display.x, display.y);

    auto* driver = new VideoDriverGLES20;
    // The slot holds a plain pointer; release takes it back and deletes the driver.
    IVideoDriver::setInstance(driver);
    driver->setDefaultSettings();

    STDRenderer::initialize();
    registerEngineResourceTypes();

    // The renderer must be in its slot before the next line, which passes it to the material.
    STDRenderer::setInstance(new STDRenderer());
    Material::setStandard(new STDMaterial(STDRenderer::instance()));
    return true;
}

}  // namespace

void initMainThread() {
    recordMainThread();
    detail::ensureDispatcher();
}

bool init(const InitOptions* options, std::string& error) {
    recordMainThread();
    detail::ensureDispatcher();
    // Checked before the options are copied, so a refused call changes neither the window nor the
    // kept options.
    if (PlatformState::instance().window) {
        error = "the engine is initialised already";
        log::error(error);
        return false;
    }
    // Null leaves whatever the state holds, which after an earlier init is that call's options, as
    // release does not clear them.
    if (options)
        PlatformState::instance().options = *options;
    InitOptions& o = PlatformState::instance().options;

    // The GL attributes are kept by the video subsystem: set before it is up
    // they would be refused and the window made with SDL's defaults.
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return fail(error, "can't create window: ");

    SDL_SetHint("SDL_VIDEO_ALLOW_SCREENSAVER", "1");
    setGlAttributes(o);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE;
    if (o.borderless)
        flags |= SDL_WINDOW_BORDERLESS;
    // Both fields must be -1 for the default size. It is written into the kept options, so a later
    // init with null options starts from 960 by 640.
    if (o.windowWidth == -1 && o.windowHeight == -1) {
        o.windowWidth = 960;
        o.windowHeight = 640;
    }

    // Listeners run with the video subsystem up and the attributes set, while the window pointer
    // is still null.
    detail::sendCoreEvent(EVENT_WINDOW_CREATING, nullptr);
    logFormattedLine("creating window %d %d", o.windowWidth, o.windowHeight);

    PlatformState::instance().window = SDL_CreateWindow(o.useTitle ? o.title.c_str() : nullptr, o.windowX, o.windowY,
                                                        o.windowWidth, o.windowHeight, flags);
    if (!PlatformState::instance().window)
        return fail(error, "can't create window: ");

    PlatformState::instance().context = SDL_GL_CreateContext(PlatformState::instance().window);
    if (!PlatformState::instance().context)
        return fail(error, "can't create gl context: ");

    // -1 is a valid SDL interval (adaptive sync), so only values below it leave the swap setting
    // alone.
    if (o.swapInterval >= -1)
        SDL_GL_SetSwapInterval(o.swapInterval);
    PlatformState::instance().pacer.start(o.framesInFlight, FramePacer::loadCurrentContextCalls());
    // Follows the interval call, because it reads the resulting interval back.
    startSwapRateLimit(o.swapInterval);
    if (o.fullScreen)
        toggleFullscreen(-1);

    PlatformState::instance().touchApi = false;
    // Computed before the overrides, so the two flags are independent afterwards: useTouchAPI 1
    // with useMouseAPI -1 leaves both on.
    PlatformState::instance().mouseApi = !PlatformState::instance().touchApi;
    if (o.useTouchAPI >= 0)
        PlatformState::instance().touchApi = o.useTouchAPI != 0;
    if (o.useMouseAPI >= 0)
        PlatformState::instance().mouseApi = o.useMouseAPI != 0;
    PlatformState::instance().active = true;
    PointerInput::instance().reset();

    Stage::setDrawingResetFunctions(&reset, &restore);
    Stage::setMainWindowGetter(&mainWindowForStage);

    LoadResourcesContext::initMainThread();
    // Stored before initRenderer, whose display size query can fall back on the drawable size.
    refreshDrawableSize();
    PlatformState::instance().initialized = initRenderer(error);
    return PlatformState::instance().initialized;
}

void release() {
    // What the services' threads posted after the host's own drain (a
    // transfer's end as its worker stops) still runs, so that its task is
    // freed; only a callback that keeps posting is cut short.
    if (!core::getMainThreadQueue().runAllThenClear(kMaxReleaseDrainRounds))
        log::warning("messages still posted at the engine's release were dropped");
    // Dropped while driver and context still exist.
    resetPostProcessing();
    freePostProcessShaders();
    // Listeners still find the material, renderer, driver, stage and window in place.
    detail::sendCoreEvent(EVENT_ENGINE_RELEASE, nullptr);

    Material::setCurrent(nullptr);
    // The material first, then its renderer (which draws what it still holds
    // through the driver), then the shared batching data and the driver.
    if (Material* standard = Material::getStandard()) {
        // The slot is emptied before the delete, so code run by the destructor cannot reach a
        // half-destroyed object through it; renderer and driver follow the same pattern.
        Material::setStandard(nullptr);
        delete standard;
    }
    if (STDRenderer* renderer = STDRenderer::instance()) {
        STDRenderer::setInstance(nullptr);
        delete renderer;
    }
    STDRenderer::release();
    if (IVideoDriver* driver = IVideoDriver::instance()) {
        IVideoDriver::setInstance(nullptr);
        delete driver;
    }

    if (Stage::instance()) {
        // Cleanup runs while Stage::instance() still returns this stage.
        Stage::instance()->cleanup();
        Stage::setInstance(nullptr);
    }
    clearWindowStages();

    unmountSystemFiles();
    file::free();
    unregisterEngineResourceTypes();

    // The guard lets release run after an init that failed before making a context. Pacer and
    // limit stop while the context still exists.
    if (PlatformState::instance().context) {
        PlatformState::instance().pacer.stop();
        PlatformState::instance().swapLimit.stop();
        SDL_GL_DeleteContext(PlatformState::instance().context);
        PlatformState::instance().context = nullptr;
    }
    if (PlatformState::instance().window) {
        SDL_DestroyWindow(PlatformState::instance().window);
        PlatformState::instance().window = nullptr;
    }
    // Last before SDL's end: a sound device's close, begun at the stop step,
    // ran while everything above was released.
    finishAudioDeviceClose();
    SDL_Quit();

    Stage::setDrawingResetFunctions(nullptr, nullptr);
    Stage::setMainWindowGetter(nullptr);
    tasks::unbindMainThread();
    core::setDrawableSize(0, 0);
    PlatformState::instance().initialized = false;
    // A later init creates a new dispatcher, so listeners of this one do not carry over.
    PlatformState::instance().dispatcher = nullptr;
}

void reset() {
    log::messageLine("reset()");
    // Users of GPU objects let go first and the driver last; restore goes the other way. The null
    // check allows a call with no driver set.
    resetPostProcessing();
    Restorable::releaseAll();
    freePostProcessShaders();
    STDRenderer::reset();
    if (IVideoDriver::instance())
        IVideoDriver::instance()->reset();
    log::messageLine("reset() done");
}

void restore() {
    log::messageLine("restore()");
    if (IVideoDriver::instance())
        IVideoDriver::instance()->restore();
    STDRenderer::restore();
    // Last, so that restored objects find the driver and renderer rebuilt.
    Restorable::restoreAll();
    log::messageLine("restore() done");
}

// Not the same as isInitialized, whose flag reset and restore leave untouched.
bool isRendererReady() { return STDRenderer::isReady(); }

// Returns a counted reference, which may outlive release; null before the first ensureDispatcher
// and after release.
intrusive_ptr<EventDispatcher> getDispatcher() { return PlatformState::instance().dispatcher; }

}  // namespace engine::platform
