#include "engine/imgui/imgui_actor.h"

#include <imgui.h>
#include <imgui_freetype.h>
#include <imgui_internal.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "engine/core/core_state.h"
#include "engine/core/log.h"
#include "engine/imgui/imgui_frame_start.h"
#include "engine/imgui/imgui_memory_return.h"
#include "engine/imgui/imgui_prim_room.h"
#include "engine/imgui/imgui_service_font.h"
#include "engine/imgui/imgui_settings_files.h"
#include "engine/imgui/imgui_stack_check.h"
#include "engine/imgui/imgui_table_end.h"
#include "engine/platform/core.h"
#include "engine/platform/frame_update.h"
#include "engine/render/std_renderer.h"
#include "engine/render/video_driver.h"
#include "engine/scene/draw/material.h"

namespace engine {
namespace {

ImGuiActor* gLiving = nullptr;

constexpr const char* kFontFile = imgui::kServiceFontFile;

// A game without the font gets ImGui's own letters, far smaller than the
// screen was laid out for: the developer is told, once in the process (a
// game that shows its service screen again and again has not changed).
void tellOfMissingFont() {
    static std::atomic<bool> told{false};
    if (!told.exchange(true))
        log::messageFormattedLine("no %s in the game: the service screen uses the built-in 13-pixel font", kFontFile);
}

// The bytes of the service font; false when there are none to use, with a
// line in the log (once for a missing file). Read here, not by the
// library, which stops the process over a file it cannot read.
bool readServiceFont(std::string& bytes) {
    std::FILE* file = std::fopen(kFontFile, "rb");
    if (!file) {
        if (errno != ENOENT)
            log::warning("imgui: %s cannot be read (%s); ImGui's own font is used", kFontFile, std::strerror(errno));
        else
            tellOfMissingFont();
        return false;
    }
    char chunk[65536];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.append(chunk, got);
    const int failure = std::ferror(file) ? errno : 0;
    std::fclose(file);
    if (failure) {
        log::warning("imgui: %s cannot be read (%s); ImGui's own font is used", kFontFile, std::strerror(failure));
        return false;
    }
    return true;
}

// The atlas is built here, once, so that a file that is no font is found
// now: an atlas that cannot be built stops the process at the first frame.
// Without the file, the first frame builds it with ImGui's own font.
void addServiceFont(ImFontAtlas& atlas) {
    std::string bytes;
    if (readServiceFont(bytes) && !imgui::addServiceFont(atlas, bytes))
        log::warning("imgui: %s is not a font; ImGui's own font is used", kFontFile);
}

void ignoreRecoveryLine(void*, const char*, ...) {}

bool isMouseEvent(Uint32 type) {
    return type == SDL_MOUSEMOTION || type == SDL_MOUSEBUTTONDOWN || type == SDL_MOUSEBUTTONUP ||
           type == SDL_MOUSEWHEEL;
}

bool isFingerEvent(Uint32 type) { return type == SDL_FINGERDOWN || type == SDL_FINGERUP || type == SDL_FINGERMOTION; }

}  // namespace

ImGuiActor::ImGuiActor() {
    if (gLiving)
        throw std::logic_error("an ImGuiActor exists already");
    if (!IMGUI_CHECKVERSION())
        throw std::runtime_error("imgui: the library does not match its headers");
    _context = ImGui::CreateContext();
    // The library makes a new context current only when there is none.
    ImGui::SetCurrentContext(_context);
    ImGuiContextHook hook;
    hook.Type = ImGuiContextHookType_Shutdown;
    hook.Callback = &forgetContext;
    hook.UserData = this;
    ImGui::AddContextHook(_context, &hook);
    ImGui::StyleColorsDark();
    ImGuiIO& io = ImGui::GetIO();
    io.Fonts->FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
    addServiceFont(*io.Fonts);
    imgui::ImGuiInput::configure(io);
    imgui::placeSettingsFiles(*_context);
    gLiving = this;
    platform::addEventHandler(this, [this](SDL_Event& event) { return onSDLEvent(event); });
}

ImGuiActor::~ImGuiActor() {
    platform::removeEventHandler(this);
    _drawing.release();
    if (_context) {
        ImGui::DestroyContext(_context);
        imgui::returnFreedMemory();
    }
    _renderFunc = nullptr;
    gLiving = nullptr;
}

ImGuiActor* ImGuiActor::current() { return gLiving; }

void ImGuiActor::forgetContext(ImGuiContext*, ImGuiContextHook* hook) {
    static_cast<ImGuiActor*>(hook->UserData)->_context = nullptr;
}

void ImGuiActor::setRender(std::function<void()> render, std::string origin) {
    _renderFunc = std::move(render);
    _renderOrigin = std::move(origin);
    // Closed: a touch right after the close is the game's, even in the
    // same input step.
    if (!_renderFunc)
        clearWants();
}

void ImGuiActor::destroy() {
    _renderFunc = nullptr;
    Actor::destroy();
}

void ImGuiActor::clearWants() {
    _takingInput = false;
    _windowFocused = false;
    _pointers.clear();
    _wantKeys = {};
}

bool ImGuiActor::onSDLEvent(SDL_Event& event) {
    if (isFingerEvent(event.type)) {
        // ImGui reads the mouse events SDL makes of a touch; the finger's
        // own events are only shared out. Its place is a fraction of the window.
        if (!ImGui::GetCurrentContext() || !_takingInput)
            return false;
        const ImVec2 display = ImGui::GetIO().DisplaySize;
        return _pointers.takesFinger(event.tfinger, event.type, event.tfinger.x * display.x,
                                     event.tfinger.y * display.y);
    }
    if (!_takingInput) {
        _input.followPointer(event);
        return false;
    }
    if (!_input.process(event))
        return false;
    if (isMouseEvent(event.type)) {
        return _pointers.takesMouse(event, _input.pointerX(), _input.pointerY());
    }
    if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP)
        return imgui::usesKey(_wantKeys, event.key.keysym.scancode);
    return _wantKeys.keyboard && _wantKeys.textInput;  // typed text
}

void ImGuiActor::doUpdate(const UpdateState& state) {
    // The further steps of a fixed-step clock in the same frame are no
    // frames without an ImGui frame: counted, they would drop the input the
    // screen took in this frame (a quick tap) before its frame could see it.
    if (state.iteration > 0)
        return;
    // A frame of the stage went by without an ImGui frame: what ImGui wanted
    // then no longer holds, and the engine gets its input back.
    if (!_frameSinceUpdate)
        clearWants();
    _frameSinceUpdate = false;
}

void ImGuiActor::onRemovedFromStage() {
    // Off the stage no update comes to forget what ImGui wanted: without
    // this, the focus or capture of the last click would keep every touch
    // and key from the game.
    clearWants();
    Actor::onRemovedFromStage();
}

void ImGuiActor::recoverFrame() {
    ImGuiContext* context = ImGui::GetCurrentContext();
    if (!context || !context->WithinFrameScope)
        return;
    imgui::recoverFrame(&ignoreRecoveryLine);
    ImGui::EndFrame();
}

void ImGuiActor::runFrame() {
    // Measured only for frames that run: the step spans the time since the
    // last frame drawn.
    if (_renderFunc && ImGui::GetCurrentContext())
        runFrame(_input.measureStep());
}

void ImGuiActor::runFrame(double seconds) {
    if (!_renderFunc || !ImGui::GetCurrentContext())
        return;
    ImGuiIO& io = ImGui::GetIO();
    float width = _displayWidth;
    float height = _displayHeight;
    if (width <= 0 || height <= 0) {
        const VectorT2<int> drawable = core::getDrawableSize();
        width = float(drawable.x);
        height = float(drawable.y);
    }
    if (width <= 0 || height <= 0) {
        width = _viewportWidth > 0 ? _viewportWidth : 800.0f;
        height = _viewportHeight > 0 ? _viewportHeight : 480.0f;
    }
    SDL_Window* window = platform::getWindow();
    if (window) {
        int ww = 0;
        int wh = 0;
        SDL_GetWindowSize(window, &ww, &wh);
        if (ww > 0 && wh > 0)
            _input.setPointScale(width / float(ww), height / float(wh));
    }
    // A frame a script began on its own and left open is ended first.
    recoverFrame();
    if (!_takingInput) {
        _input.resume(io);
        _takingInput = true;
    }
    _input.newFrame(io, width, height, seconds);
    imgui::prepareNewFrame();
    ImGui::NewFrame();
    _input.holdBackRepeats(io);
    _frameSinceUpdate = true;
    try {
        _renderFunc();
    } catch (...) {
        recoverFrame();
        clearWants();
        throw;
    }
    if (ImGui::GetCurrentContext() && ImGui::GetCurrentContext()->WithinFrameScope)
        _windowFocused = ImGui::IsWindowFocused(ImGuiFocusedFlags_AnyWindow);
    // Draw-list room, windows and stacks the function left open are closed,
    // with a line in the log: the library would stop the process over them.
    ImGuiContext* context = ImGui::GetCurrentContext();
    if (!context || !context->WithinFrameScope)
        return;  // the script ended the frame itself, or dropped the context
    if (imgui::closeOpenRooms())
        _leftOpenLog.report(_renderOrigin, "left PrimReserve room unwritten; drawn as empty triangles");
    const std::string leftOpen = imgui::frameLeftOpen();
    if (!leftOpen.empty()) {
        _leftOpenLog.report(_renderOrigin, "left " + leftOpen + "; closed");
        imgui::recoverFrame(&ignoreRecoveryLine);
    }
    ImGui::Render();
    if (!_renderFunc) {
        // The function closed the screen in its own frame (its Close
        // button): the frame is drawn, and takes nothing more.
        clearWants();
        return;
    }
    _pointers.takeFrame(*context);
    _wantKeys.keyboard = io.WantCaptureKeyboard;
    _wantKeys.textInput = io.WantTextInput;
}

void ImGuiActor::doRender(const RenderState& state) {
    if (!_renderFunc)
        return;
    Material::setCurrent(state.material);
    STDRenderer* renderer = state.material ? state.material->getRenderer() : nullptr;
    if (renderer) {
        renderer->drawBatch();
        if (IVideoDriver* driver = renderer->getDriver()) {
            Rect viewport;
            driver->getViewport(viewport);
            _viewportWidth = float(viewport.w);
            _viewportHeight = float(viewport.h);
        }
        _drawing.prepareFonts();
    }
    runFrame();
    if (!renderer || !ImGui::GetCurrentContext())
        return;
    if (ImDrawData* data = ImGui::GetDrawData())
        _drawing.draw(*renderer, *data);
    renderer->setCustomIndices(false);
}

}  // namespace engine
