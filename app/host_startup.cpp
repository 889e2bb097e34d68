// appRun: the host parameters become the engine's start-up descriptor; the
// display and window size are chosen, the data folder is opened
// (host_data_folder.h), and the engine and the stage come up. SDL's audio
// starts here on a thread of its own, which the sound system's start waits
// for. The services start at the first frame after the parameter store has
// loaded (host_services.h), all but the HTTP worker, which started with the
// parameter store.
#include "app/host_startup.h"

#include <GLES2/gl2.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "app/host_data_folder.h"
#include "app/host_display_choice.h"
#include "app/host_display_loss.h"
#include "app/host_services.h"
#include "app/stage_fit.h"
#include "app/host_state.h"
#include "app/host_warm_start.h"
#include "base/logging.h"
#include "base/version.h"
#include "base/vek_params.h"
#include "engine/platform/core.h"
#include "engine/scene/stage.h"
#include "base/platform_values.h"

namespace host {
namespace {

// Folder names of the writable root (the per-user preference folder).
constexpr const char* kOrganisation = "D11D59FE";
constexpr const char* kApplication = "EEFBF3BC3CC0";

// Stand in when the chosen display reports -1 for its width or height. A plain window then takes
// eight tenths of them, 1536 x 960.
constexpr int kFallbackWidth = 1920;
constexpr int kFallbackHeight = 1200;
// The window of screenW = -1 and screenH = -1.
constexpr int kSmallWindowWidth = 960;
constexpr int kSmallWindowHeight = 640;

// glGetString returns null when it fails, for instance without a current context; the empty string
// keeps a null pointer out of the log line.
const char* glText(GLenum name) {
    const GLubyte* text = glGetString(name);
    return text ? reinterpret_cast<const char*>(text) : "";
}

// Most parameters fall back to the value the descriptor already holds, so one that is not given
// leaves the engine's default alone. The full-screen flag and the window size are not read here:
// appRun sets them once the display is chosen.
void readDescriptor(base::VekParams& params, engine::platform::InitOptions& o) {
    o.windowX = params.getInt("screenX", engine::platform::InitOptions::kUndefinedPosition);
    o.windowY = params.getInt("screenY", engine::platform::InitOptions::kUndefinedPosition);
    o.borderless = params.getBool("borderLess", false);
    o.redSize = params.getInt("gl_red_size", o.redSize);
    o.greenSize = params.getInt("gl_green_size", o.greenSize);
    o.blueSize = params.getInt("gl_blue_size", o.blueSize);
    o.alphaSize = params.getInt("gl_alpha_size", o.alphaSize);
    o.acceleratedVisual = params.getInt("gl_accel_visual", o.acceleratedVisual);
    o.bufferSize = params.getInt("gl_buffer_size", o.bufferSize);
    o.multisampleBuffers = params.getInt("gl_multisamplebuffers", o.multisampleBuffers);
    o.multisampleSamples = params.getInt("gl_multisamplesamples", o.multisampleSamples);
    o.depthSize = params.getInt("gl_depth_size", o.depthSize);
    o.doubleBuffer = params.getInt("gl_doublebuffer", o.doubleBuffer);
    o.swapInterval = params.getInt("gl_swap_interval", o.swapInterval);
    o.framesInFlight = params.getInt("gl_frames_in_flight", o.framesInFlight);
    // Three outcomes: a parameter that is not given leaves the descriptor's own value, while a
    // given one forces 1 or 0.
    bool flag = true;
    if (params.getBoolOpt("useMouseAPI", flag))
        o.useMouseAPI = flag ? 1 : 0;
    // Set again, since the call above may have written false into it.
    flag = true;
    if (params.getBoolOpt("useTouchAPI", flag))
        o.useTouchAPI = flag ? 1 : 0;
}

// Any other value, the empty default included, leaves the cursor as it is.
void applyCursorMode(const std::string& cursor) {
    if (cursor == "custom")
        setSystemCursor(101);
    else if (cursor == "off" || cursor == "soft")
        SDL_ShowCursor(0);
    else if (cursor == "on")
        SDL_ShowCursor(1);
}

}  // namespace

// The message is built before SDL_Log runs, so a text from SDL_GetError is already copied. It is
// logged through "%s" so that a percent sign in it is not read as a format.
void throwFormattedError(const char* format, const char* text) {
    const std::string message = base::logging::formatString(format, text ? text : "");
    SDL_Log("%s", message.c_str());
    throw std::runtime_error(message);
}

std::string versionTitle(int verType) {
    // Large enough for two ints of any value: 11 characters each at most, the dash and the
    // terminator make 24.
    char number[32];
    std::snprintf(number, sizeof number, "%d-%d", base::kBuildNumber, verType);
    return std::string(base::kBannerPrefix) + " " + number;
}

namespace {

// The display's size, to the window's shape: a window of another shape
// than its display's shows the stage whole, without bars.
void sizeStageToWindow() {
    engine::Stage* stage = engine::Stage::instance().get();
    const engine::VectorT2<int> display = engine::platform::getDisplaySize();
    const engine::VectorT2<int> drawable = engine::platform::refreshDrawableSize();
    if (stage) {
        const StageSize size = stageSizeForWindow(drawable.x, drawable.y, display.x, display.y);
        stage->setSize(size.width, size.height);
    }
}

}  // namespace

void fitWindowToDownloadedConfiguration(base::VekParams& params) {
    SDL_Window* window = engine::platform::getWindow();
    // One of the two sizes is enough to go on; without either, the window keeps the size it was
    // created with.
    if (!window || params.isLocalMode() || params.isFullScreen() || (!params.has("screenW") && !params.has("screenH")))
        return;
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window, &width, &height);
    // A size that is not given stays as the window has it: screenW = 1280 alone turns 1536 x 960
    // into 1280 x 960.
    int wanted = params.getInt("screenW", width);
    int wantedHeight = params.getInt("screenH", height);
    // Only the pair means the small window. A single -1 is stopped by the check below and changes
    // nothing.
    if (wanted == -1 && wantedHeight == -1) {
        wanted = kSmallWindowWidth;
        wantedHeight = kSmallWindowHeight;
    }
    if (wanted <= 0 || wantedHeight <= 0 || (wanted == width && wantedHeight == height))
        return;
    LOG_INFO << "window " << wanted << " x " << wantedHeight << " as the downloaded configuration gives it";
    // The window changes first, because the stage's size is worked out from the drawable size read
    // afterwards.
    SDL_SetWindowSize(window, wanted, wantedHeight);
    // Before the world builds its scene on the stage.
    sizeStageToWindow();
}

void appRun() {
    const std::shared_ptr<base::VekParams> params = base::VekParams::current();
    if (!params)
        throw std::runtime_error("no parameter store");
    engine::platform::InitOptions o;

    o.title = versionTitle(base::getPlatformSystemType());
    o.useTitle = true;
    // A boolean window_title only switches the title on or off and keeps the version text; any
    // other type replaces the text.
    if (params->has("window_title")) {
        if (params->getType("window_title") == base::ParamBool)
            o.useTitle = params->getBool("window_title", true);
        else
            o.title = params->getString("window_title", "");
    }
    HostState::instance().emulSlowPC = params->getBool("emulSlowPC", false);

    o.companyName = kOrganisation;
    o.appName = kApplication;
    // Opened before the video subsystem starts, so a refusal ends the start-up before there is a
    // window.
    openDataFolder(kOrganisation, kApplication);

    readDescriptor(*params, o);

    keepToTheNamedXScreen();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        throwFormattedError("Unable to initialize video: %s", SDL_GetError());
    endOnDisplayLoss();
    HostState::instance().audioStart.begin();

    // Needs the position from readDescriptor. The position it returns replaces that one, and the
    // display index is used again for the DPI query at the end.
    const DisplayChoice choice =
        chooseDisplay(systemDisplays(), params->getInt("screenDisplay", -1), o.windowX, o.windowY,
                      engine::platform::InitOptions::kUndefinedPosition);
    if (!choice.warning.empty())
        LOG_WARN << choice.warning;
    const int display = choice.display;
    int width = choice.width;
    int height = choice.height;
    o.windowX = choice.windowX;
    o.windowY = choice.windowY;
    // Settled before the size below, which depends on it.
    o.fullScreen = params->getBool("fullScreen", o.fullScreen);
    // One unknown side replaces both, so the two always belong together: 2560 x -1 becomes 1920 x
    // 1200.
    if (width == -1 || height == -1) {
        width = kFallbackWidth;
        height = kFallbackHeight;
    }
    if (!o.fullScreen && !o.borderless) {
        // Multiplied before dividing, to lose less to integer rounding: 1366 gives 1092, where
        // dividing first would give 1088.
        width = width * 8 / 10;
        height = height * 8 / 10;
    }
    // Given sizes are taken as they are, without the eight tenths, and each on its own.
    o.windowWidth = params->getInt("screenW", width);
    o.windowHeight = params->getInt("screenH", height);

    std::string error;
    warmStartWhileDriverLoads();
    if (!engine::platform::init(&o, error))
        throwFormattedError("%s", error.c_str());

    size_t iconSize = 0;
    // The icon is optional: a missing or undecodable file leaves the window without it and the
    // start goes on. SDL keeps its own copy of the surface, so both buffers are freed here.
    if (void* icon = SDL_LoadFile("icon.png", &iconSize)) {
        SDL_Surface* surface = decodeIconPng(icon, iconSize);
        SDL_free(icon);
        if (surface) {
            SDL_SetWindowIcon(engine::platform::getWindow(), surface);
            SDL_FreeSurface(surface);
        }
    }

    params->setWindowMode(o.fullScreen, o.borderless);
    applyCursorMode(params->getString("cursor", ""));

    LOG_INFO << "Version: '" << base::getPlatformSystemName() << "' " << base::kBuildNumber << "-"
             << base::getPlatformSystemType();
    if (SDL_Window* window = engine::platform::getWindow())
        SDL_SetWindowInputFocus(window);

    SDL_Window* window = engine::platform::getWindow();
    SDL_GLContext context = engine::platform::getGLContext();
    if (!window || !context)
        throw std::runtime_error("core init");
    // The GL strings below can only be read with the context current on this thread.
    if (SDL_GL_MakeCurrent(window, context) != 0)
        throwFormattedError("main SDL_GL_MakeCurrent(): %s", SDL_GetError());

    LOG_INFO << "GL Vendor     : " << glText(GL_VENDOR);
    LOG_INFO << "GL Renderer   : " << glText(GL_RENDERER);
    LOG_INFO << "GL Version    : " << glText(GL_VERSION);

    // Must come before sizeStageToWindow, which sets no size while there is no stage.
    engine::Stage::setInstance(new engine::Stage(true));
    sizeStageToWindow();

    float ddpi = 96.0f;
    float hdpi = 96.0f;
    float vdpi = 96.0f;
    // All three are reset, in case a failed query has already written some of them. The values are
    // only logged.
    if (SDL_GetDisplayDPI(display, &ddpi, &hdpi, &vdpi) != 0)
        ddpi = hdpi = vdpi = 96.0f;
    char dpi[96];
    std::snprintf(dpi, sizeof dpi, "%0.2f %0.2f %0.2f", double(ddpi), double(hdpi), double(vdpi));
    LOG_INFO << "display DPI: " << dpi;
}

}  // namespace host
