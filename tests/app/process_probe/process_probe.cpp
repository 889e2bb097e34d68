// Test hooks linked into a second build of the terminal program, "quva_probe",
// for the process tests that need to act inside the running process: push
// SDL key events as a keyboard would, or read back the pixels of a drawn
// frame, or measure frames for the benchmarks, or look at the layout of the
// scene, or give the game board a long wait between its searches for a
// board. The probe's main installs them as the host's frame probe before
// the process runs; the variable QUVA_PROBE chooses them ("keys",
// "service_keys", "readback", "frames", "threads", "layout", "board_search",
// "exit" or "error_screen").
#include "engine/core/address_sanitizer.h"
#include <SDL2/SDL.h>
#include <GLES2/gl2.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <dirent.h>
#include <signal.h>
#include <unistd.h>
#include <link.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "app/host_error_screen.h"
#include "app/host_frame.h"
#include "app/host_process.h"
#include "app/host_state.h"
#include "app/host_window.h"
#include "app/host_world.h"
#include "board/link/tx_board.h"
#include "bundle/res_async_loader.h"
#include "engine/debug/debug_actor.h"
#include "engine/imgui/imgui_actor.h"
#include "engine/platform/core.h"
#include "engine/platform/frame_update.h"
#include "engine/scene/stage.h"
#include "engine/scene/text/text_field.h"

namespace {

int frame = 0;

void pushKey(SDL_Scancode code, Uint16 modifiers, bool down = true) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.windowID = SDL_GetWindowID(engine::platform::getWindow());
    event.key.keysym.scancode = code;
    event.key.keysym.sym = SDL_GetKeyFromScancode(code);
    event.key.keysym.mod = modifiers;
    SDL_PushEvent(&event);
}

void say(const std::string& text) {
    std::printf("probe: %s\n", text.c_str());
    std::fflush(stdout);
}

// A key pressed in a frame, with its modifiers, and its name in the report.
struct KeyStep {
    int frame;
    SDL_Scancode code;
    Uint16 modifiers;
    const char* name;
};

// Each key goes in one frame and its effect is reported a few frames later.
void keysStep() {
    static const std::vector<KeyStep> steps = {
        {10, SDL_SCANCODE_RETURN, KMOD_RALT, "right-alt+enter"},
        {20, SDL_SCANCODE_RETURN, Uint16(KMOD_LALT | KMOD_LSHIFT), "left-alt+shift+enter"},
        {30, SDL_SCANCODE_RETURN, Uint16(KMOD_LALT | KMOD_NUM), "left-alt+enter with num lock"},
        {40, SDL_SCANCODE_RETURN, KMOD_LALT, "left-alt+enter"},
        {50, SDL_SCANCODE_F12, KMOD_RCTRL, "right-ctrl+f12"},
        {60, SDL_SCANCODE_F12, KMOD_LCTRL, "left-ctrl+f12"},
    };
    for (const KeyStep& step : steps) {
        if (frame == step.frame)
            pushKey(step.code, step.modifiers);
        if (frame == step.frame + 5)
            say(std::string(step.name) + " fullscreen=" + (engine::platform::isFullscreen() ? "1" : "0"));
    }
    if (frame == 200) {
        say("still running");
        // At once, without the release: the host is in the middle of a frame.
        std::_Exit(3);
    }
}

// The demo's service screen and the quit key over it: counted from the
// main world's first frame, F3 opens the screen (its window takes the
// focus), F3 closes it, F3 opens it again, and Left-Ctrl+F12 is pressed
// while it is open; each key is released two frames after its press, and
// the screen's state reported a few frames after that.
void serviceKeysStep() {
    static int first = -1;
    if (!host::isMainStarted())
        return;
    if (first < 0)
        first = frame;
    static const std::vector<KeyStep> steps = {
        {30, SDL_SCANCODE_F3, KMOD_NONE, "f3"},
        {50, SDL_SCANCODE_F3, KMOD_NONE, "f3 again"},
        {70, SDL_SCANCODE_F3, KMOD_NONE, "f3 a third time"},
        {90, SDL_SCANCODE_F12, KMOD_LCTRL, "left-ctrl+f12"},
    };
    const int at = frame - first;
    for (const KeyStep& step : steps) {
        if (at == step.frame || at == step.frame + 2)
            pushKey(step.code, step.modifiers, at == step.frame);
        if (at != step.frame + 6)
            continue;
        engine::Stage* stage = engine::Stage::instance().get();
        const engine::Actor* screen = stage ? stage->getDescendant("service screen", engine::Silent) : nullptr;
        const engine::ImGuiActor* imgui = engine::ImGuiActor::current();
        say(std::string(step.name) + ": service screen " +
            (!screen ? "absent" : screen->getVisible() ? "shown" : "hidden") +
            (imgui && imgui->windowFocused() ? ", a window focused" : ""));
    }
    if (at == 300) {
        say("still running");
        std::_Exit(3);
    }
}

// The left button pressed or released at a stage point, as SDL delivers it
// in window coordinates (with no motion before it, as a finger comes).
void pushButton(const engine::Stage& stage, float sx, float sy, bool press) {
    SDL_Event event{};
    event.type = press ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.windowID = SDL_GetWindowID(engine::platform::getWindow());
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = press ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    event.button.x = int(stage.getX() + sx * stage.getScaleX());
    event.button.y = int(stage.getY() + sy * stage.getScaleY());
    SDL_PushEvent(&event);
}

// The topmost actor that a touch at the point (in the actor's parent's
// coordinates) would reach, found as the stage routes a touch.
engine::Actor* touchTarget(engine::Actor& actor, const engine::Vector2& point) {
    if (!actor.getVisible() || actor.getAlpha() == 0)
        return nullptr;
    const engine::Vector2 local = actor.parent2local(point);
    if (actor.getTouchChildrenEnabled())
        for (engine::Actor* child = actor.getLastChild(); child; child = child->getPrevSibling())
            if (engine::Actor* target = touchTarget(*child, local))
                return target;
    return actor.getTouchEnabled() && actor.isOn(local) ? &actor : nullptr;
}

// Whether something of the game would take a press at the stage point: a
// window of the service screen's last frame lies there, or an actor of the
// scene other than the bare stage and the developer tools. A service screen
// whose render function is set but that has drawn no window yet takes
// nothing so far: its windows come over the scene a frame after the game
// made both, and a press before then would reach the scene beneath.
bool gameTakesPressAt(engine::Stage& stage, float sx, float sy) {
    const float wx = stage.getX() + sx * stage.getScaleX();
    const float wy = stage.getY() + sy * stage.getScaleY();
    const engine::ImGuiActor* screen = engine::ImGuiActor::current();
    if (ImGuiContext* context = ImGui::GetCurrentContext(); screen && screen->hasRender() && context) {
        bool drawn = false;
        for (const ImGuiWindow* window : context->Windows) {
            if (!window->Active || window->Hidden || (window->Flags & ImGuiWindowFlags_ChildWindow) ||
                std::string(window->Name).rfind("Debug##", 0) == 0)
                continue;
            drawn = true;
            if (!(window->Flags & ImGuiWindowFlags_NoMouseInputs) && window->OuterRectClipped.Contains(ImVec2(wx, wy)))
                return true;
        }
        if (!drawn)
            return false;
    }
    const engine::Actor* target = touchTarget(stage, stage.local2parent(engine::Vector2(sx, sy)));
    for (const engine::Actor* up = target; up; up = up->getParent())
        if (up->isName("debug_actor") || up->isName("tree_inspector"))
            return false;
    return target && target != &stage;
}

// The clock of the read-back probe's script (its click, key presses,
// read-back and stop): the frames counted, less those it was held. With a
// click scripted, the clock stands at the script's first input until the
// game has made what takes the click there: on a loaded machine the
// bundle's scripts and resources can take many more frames to arrive than
// the script allows for, and the whole script then runs that much later,
// its steps as far apart as it says.
int scriptFrame = 0;

// The frames of QUVA_PROBE_PRESS_FRAMES ("130,170"), by default the 20th.
const std::vector<int>& scriptedPressFrames() {
    static const std::vector<int> frames = [] {
        std::vector<int> list;
        const char* text = std::getenv("QUVA_PROBE_PRESS_FRAMES");
        for (const char* at = text ? text : "20"; *at;) {
            char* end = nullptr;
            list.push_back(int(std::strtol(at, &end, 10)));
            at = *end == ',' ? end + 1 : end + std::strlen(end);
        }
        return list;
    }();
    return frames;
}

// The script's frame of the click's press: QUVA_PROBE_CLICK_FRAME, by default the 20th.
int clickPressFrame() {
    const char* text = std::getenv("QUVA_PROBE_CLICK_FRAME");
    return text ? std::atoi(text) : 20;
}

// The stage point of QUVA_PROBE_CLICK ("x,y"); false without one.
bool clickPoint(float& sx, float& sy) {
    const char* point = std::getenv("QUVA_PROBE_CLICK");
    return point && std::sscanf(point, "%f,%f", &sx, &sy) == 2;
}

int firstInputFrame() {
    int first = clickPressFrame();
    if (std::getenv("QUVA_PROBE_PRESS"))
        for (const int press : scriptedPressFrames())
            first = std::min(first, press);
    return first;
}

// Advances the script's clock by this frame; false while it is held.
bool advanceScriptClock() {
    static const int first = firstInputFrame();
    static bool ready = false;
    float sx = 0, sy = 0;
    if (!ready && scriptFrame + 1 == first && clickPoint(sx, sy)) {
        engine::Stage* stage = engine::Stage::instance().get();
        if (!stage || !host::isMainStarted() || !gameTakesPressAt(*stage, sx, sy)) {
            static bool told = false;
            if (!told)
                say(std::string("waiting for the game to take a press at ") + std::getenv("QUVA_PROBE_CLICK"));
            told = true;
            return false;
        }
        ready = true;
    }
    ++scriptFrame;
    return true;
}

// A mouse press and release at a stage point (QUVA_PROBE_CLICK "x,y"):
// pressed at frame 20 or at QUVA_PROBE_CLICK_FRAME of the script's clock,
// released two frames later, or in the same frame with
// QUVA_PROBE_CLICK_QUICK (a quick tap, both in one input step).
void clickStep() {
    static const int pressFrame = clickPressFrame();
    static const int releaseFrame = pressFrame + (std::getenv("QUVA_PROBE_CLICK_QUICK") ? 0 : 2);
    float sx = 0, sy = 0;
    engine::Stage* stage = engine::Stage::instance().get();
    if (!stage || !clickPoint(sx, sy))
        return;
    if (scriptFrame == pressFrame)
        pushButton(*stage, sx, sy, true);
    if (scriptFrame == releaseFrame)
        pushButton(*stage, sx, sy, false);
}

// A key pressed and released (QUVA_PROBE_PRESS, SDL's name of the key, "F3"),
// in the frames a click takes: pressed at frame 20, or at each frame of
// QUVA_PROBE_PRESS_FRAMES ("130,170"), and released two frames later.
void pressStep() {
    const std::vector<int>& pressFrames = scriptedPressFrames();
    const char* name = std::getenv("QUVA_PROBE_PRESS");
    const bool pressed = std::find(pressFrames.begin(), pressFrames.end(), scriptFrame) != pressFrames.end();
    if (!name || (!pressed && std::find(pressFrames.begin(), pressFrames.end(), scriptFrame - 2) == pressFrames.end()))
        return;
    const SDL_Scancode code = SDL_GetScancodeFromName(name);
    if (code == SDL_SCANCODE_UNKNOWN)
        return;
    SDL_Event event{};
    event.type = pressed ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = pressed ? SDL_PRESSED : SDL_RELEASED;
    event.key.windowID = SDL_GetWindowID(engine::platform::getWindow());
    event.key.keysym.scancode = code;
    event.key.keysym.sym = SDL_GetKeyFromScancode(code);
    SDL_PushEvent(&event);
}

// Whether the service screen has a render function, and the ImGui windows
// the last ImGui frame drew (child windows left out), in ImGui's own
// coordinates, with the display size it laid them out in.
void reportImGuiWindows() {
    if (const engine::ImGuiActor* screen = engine::ImGuiActor::current())
        say(std::string("imgui render function ") + (screen->hasRender() ? "set" : "cleared"));
    ImGuiContext* context = ImGui::GetCurrentContext();
    if (!context)
        return;
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    for (const ImGuiWindow* window : context->Windows) {
        if (!window->WasActive || (window->Flags & ImGuiWindowFlags_ChildWindow) ||
            std::string(window->Name).rfind("Debug##", 0) == 0)
            continue;
        char line[256];
        std::snprintf(line, sizeof line, "imgui window '%s' at %.0f,%.0f size %.0f x %.0f in a display of %.0f x %.0f",
                      window->Name, double(window->Pos.x), double(window->Pos.y), double(window->Size.x),
                      double(window->Size.y), double(display.x), double(display.y));
        say(line);
    }
}

// Draws the stage as the frame will, reads the pixels back and reports
// a few of them in window coordinates (origin top left): at frame
// QUVA_PROBE_FRAME, or later while the loader still delivers. Pictures
// reach the GPU over frames on the loader's own pace, so a frame count
// alone does not say that they are there; the game makes its scene in an
// update after that, and the shot waits a few frames more.
void readbackStep() {
    static const int shotFrame = [] {
        const char* text = std::getenv("QUVA_PROBE_FRAME");
        return text ? std::atoi(text) : 200;
    }();
    constexpr int kFramesAfterDelivery = 3;
    static int deliveredAt = -1;
    static bool taken = false;
    if (!bundle::ResAsyncLoader::isBlockLoaded(-1))
        deliveredAt = -1;
    else if (deliveredAt < 0)
        deliveredAt = scriptFrame;
    if (taken || scriptFrame < shotFrame || deliveredAt < 0 || scriptFrame < deliveredAt + kFramesAfterDelivery)
        return;
    taken = true;
    engine::Stage* stage = engine::Stage::instance().get();
    if (!stage || !engine::platform::beginRendering())
        return;
    const engine::VectorT2<int> size = engine::core::getDrawableSize();
    const engine::Color clear = engine::core::getClearColor();
    stage->render(&clear, engine::Rect(0, 0, size.x, size.y));
    std::vector<unsigned char> pixels(size_t(size.x) * size_t(size.y) * 4);
    glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // The whole frame as a binary PPM, top row first, when a file is named.
    if (const char* shot = std::getenv("QUVA_PROBE_SHOT")) {
        if (FILE* file = std::fopen(shot, "wb")) {
            std::fprintf(file, "P6\n%d %d\n255\n", size.x, size.y);
            for (int y = size.y - 1; y >= 0; --y)
                for (int x = 0; x < size.x; ++x)
                    std::fwrite(&pixels[(size_t(y) * size_t(size.x) + size_t(x)) * 4], 1, 3, file);
            std::fclose(file);
        }
    }
    char line[160];
    std::snprintf(line, sizeof line, "stage scale=%.4f x=%.2f y=%.2f w=%.1f h=%.1f drawable=%d %d",
                  double(stage->getScaleX()), double(stage->getX()), double(stage->getY()),
                  double(stage->getWidth()), double(stage->getHeight()), size.x, size.y);
    say(line);
    reportImGuiWindows();
    // Sample points given in stage coordinates, "x,y;x,y" (default: two points).
    const char* points = std::getenv("QUVA_PROBE_POINTS");
    std::string list = points ? points : "1,1";
    size_t start = 0;
    while (start < list.size()) {
        size_t end = list.find(';', start);
        if (end == std::string::npos)
            end = list.size();
        float sx = 0, sy = 0;
        if (std::sscanf(list.substr(start, end - start).c_str(), "%f,%f", &sx, &sy) == 2) {
            const float wx = stage->getX() + sx * stage->getScaleX();
            const float wy = stage->getY() + sy * stage->getScaleY();
            const int px = int(wx);
            const int py = size.y - 1 - int(wy);
            if (px >= 0 && px < size.x && py >= 0 && py < size.y) {
                const unsigned char* p = &pixels[(size_t(py) * size_t(size.x) + size_t(px)) * 4];
                std::snprintf(line, sizeof line, "pixel %g,%g = %d %d %d", double(sx), double(sy), p[0], p[1], p[2]);
                say(line);
            }
        }
        start = end + 1;
    }
}

// The error screen of a developer's run, once it shows: its text, each of
// its lines as "probe: error screen: <line>", and the colour of a pixel
// below the text, read back from the drawn frame.
void errorScreenStep() {
    static bool told = false;
    const std::string& error = host::shownError();
    if (error.empty()) {
        told = false;
        return;
    }
    engine::Stage* stage = engine::Stage::instance().get();
    if (told || !stage || !engine::platform::beginRendering())
        return;
    told = true;
    for (size_t start = 0; start < error.size();) {
        const size_t end = std::min(error.find('\n', start), error.size());
        say("error screen: " + error.substr(start, end - start));
        start = end + 1;
    }
    const engine::VectorT2<int> size = engine::core::getDrawableSize();
    const engine::Color clear = engine::core::getClearColor();
    stage->render(&clear, engine::Rect(0, 0, size.x, size.y));
    unsigned char p[4] = {};
    glReadPixels(size.x / 2, 8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    char line[96];
    std::snprintf(line, sizeof line, "error screen pixel = %d %d %d", p[0], p[1], p[2]);
    say(line);
}

// Heap allocations, counted while a steady frame runs. Under AddressSanitizer
// the allocator is its own and nothing is counted. Those whose caller lies in
// the GL driver's own libraries (llvmpipe allocates for its draws) are also
// counted apart, so that the figure of the process's own code can be told.
std::atomic<bool> countAllocations{false};
std::atomic<uint64_t> allocations{0};
std::atomic<uint64_t> driverAllocations{0};

struct CodeRange {
    uintptr_t begin = 0, end = 0;
};
CodeRange driverRanges[8];
std::atomic<int> driverRangeCount{0};

// The loaded segments of the GL driver's libraries (Mesa's DRI drivers and
// the LLVM they generate code with), found once before counting starts.
void findDriverRanges() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            const std::string name = info->dlpi_name ? info->dlpi_name : "";
            if (name.find("_dri.so") == std::string::npos && name.find("libgallium") == std::string::npos &&
                name.find("libLLVM") == std::string::npos)
                return 0;
            for (int i = 0; i < info->dlpi_phnum && driverRangeCount < 8; ++i) {
                const ElfW(Phdr)& segment = info->dlpi_phdr[i];
                if (segment.p_type == PT_LOAD && (segment.p_flags & PF_X)) {
                    const uintptr_t begin = info->dlpi_addr + segment.p_vaddr;
                    driverRanges[driverRangeCount] = CodeRange{begin, begin + segment.p_memsz};
                    ++driverRangeCount;
                }
            }
            return 0;
        },
        nullptr);
}

void countAllocation(const void* caller) {
    if (!countAllocations.load(std::memory_order_relaxed))
        return;
    allocations.fetch_add(1, std::memory_order_relaxed);
    const auto at = reinterpret_cast<uintptr_t>(caller);
    for (int i = 0; i < driverRangeCount.load(std::memory_order_relaxed); ++i)
        if (at >= driverRanges[i].begin && at < driverRanges[i].end) {
            driverAllocations.fetch_add(1, std::memory_order_relaxed);
            return;
        }
}

// The layout of what the scripts built, frame by frame: every text that
// overlaps another actor (not its own parent or child) or leaves the stage,
// reported once each ("probe: layout: ..."). The stage
// takes the size QUVA_PROBE_STAGE ("800x480") before the main script
// builds its scene; QUVA_PROBE_FRAMES frames are looked at once it runs.
struct Placed {
    const engine::Actor* actor;
    engine::RectF box;  // in stage coordinates
    bool text;
};

engine::RectF stageBox(const engine::Actor& actor, const engine::RectF& local) {
    const engine::AffineTransform t = engine::computeGlobalTransform(&actor);
    const engine::Vector2 corners[] = {t.transform(local.pos),
                                       t.transform({local.pos.x + local.size.x, local.pos.y}),
                                       t.transform({local.pos.x, local.pos.y + local.size.y}),
                                       t.transform(local.pos + local.size)};
    float left = corners[0].x, top = corners[0].y, right = left, bottom = top;
    for (const engine::Vector2& c : corners) {
        left = std::min(left, c.x);
        top = std::min(top, c.y);
        right = std::max(right, c.x);
        bottom = std::max(bottom, c.y);
    }
    return {left, top, right - left, bottom - top};
}

// The visible actors with bounds of their own, in drawing order.
void collectPlaced(const engine::Actor& actor, std::vector<Placed>& placed) {
    if (!actor.getVisible() || actor.getAlpha() == 0)
        return;
    // The developer tools (the statistics overlay, the inspector) lie over
    // the game on purpose; the game's own layout is what is looked at.
    if (actor.isName("debug_actor") || actor.isName("tree_inspector"))
        return;
    engine::RectF local;
    const auto* text = dynamic_cast<const engine::TextField*>(&actor);
    if ((!text || !text->getText().empty()) && actor.getOwnBounds(local) && local.size.x > 0 && local.size.y > 0)
        placed.push_back({&actor, stageBox(actor, local), text != nullptr});
    for (const engine::Actor* child = actor.getFirstChild(); child; child = child->getNextSibling())
        collectPlaced(*child, placed);
}

// Every text of the game, shown or hidden (a page that a key shows lies
// where it is built), with its box in stage coordinates.
void collectTexts(const engine::Actor& actor, std::vector<Placed>& texts) {
    if (actor.isName("debug_actor") || actor.isName("tree_inspector"))
        return;
    engine::RectF local;
    const auto* text = dynamic_cast<const engine::TextField*>(&actor);
    if (text && !text->getText().empty() && actor.getOwnBounds(local) && local.size.x > 0 && local.size.y > 0)
        texts.push_back({&actor, stageBox(actor, local), true});
    for (const engine::Actor* child = actor.getFirstChild(); child; child = child->getNextSibling())
        collectTexts(*child, texts);
}

bool related(const engine::Actor* a, const engine::Actor* b) {
    for (const engine::Actor* up = a; up; up = up->getParent())
        if (up == b)
            return true;
    for (const engine::Actor* up = b; up; up = up->getParent())
        if (up == a)
            return true;
    return false;
}

bool overlap(const engine::RectF& a, const engine::RectF& b) {
    return std::min(a.pos.x + a.size.x, b.pos.x + b.size.x) - std::max(a.pos.x, b.pos.x) > 0.5f &&
           std::min(a.pos.y + a.size.y, b.pos.y + b.size.y) - std::max(a.pos.y, b.pos.y) > 0.5f;
}

std::string nameOf(const engine::Actor& actor) {
    if (const auto* text = dynamic_cast<const engine::TextField*>(&actor))
        return "text '" + text->getText() + "'";
    return "'" + actor.getName() + "'";
}

void layoutStep() {
    static int firstFrame = -1;
    static std::vector<std::string> reported;
    static const int frames = [] {
        const char* text = std::getenv("QUVA_PROBE_FRAMES");
        return text ? std::atoi(text) : 150;
    }();
    engine::Stage* stage = engine::Stage::instance().get();
    if (!stage || !host::isMainStarted())
        return;
    // The scene is laid out for the stage it is built on: on a stage of
    // another size the main world is built again.
    int w = 0, h = 0;
    if (const char* size = std::getenv("QUVA_PROBE_STAGE");
        firstFrame < 0 && size && std::sscanf(size, "%dx%d", &w, &h) == 2 &&
        (stage->getWidth() != float(w) || stage->getHeight() != float(h))) {
        stage->setSize(float(w), float(h));
        // Fitted into the window as the host fits a stage of that size, so
        // that the boxes below are the window's pixels, as on a cabinet
        // whose display has the stage's size.
        host::fitStageToWindow();
        // The world's release hides the statistics overlay; the host's
        // start of the next world would show it again.
        const bool overlayShown = engine::DebugActor::overlay && engine::DebugActor::overlay->getStage();
        host::destroyScriptWorld();
        host::startScriptLoading();
        if (overlayShown)
            engine::DebugActor::show();
        return;
    }
    if (firstFrame < 0)
        firstFrame = frame;
    if (frame - firstFrame > frames)
        return;
    std::vector<Placed> placed;
    for (const engine::Actor* child = stage->getFirstChild(); child; child = child->getNextSibling())
        collectPlaced(*child, placed);
    const engine::RectF whole(0, 0, stage->getWidth(), stage->getHeight());
    const auto report = [](const std::string& line) {
        if (std::find(reported.begin(), reported.end(), line) == reported.end()) {
            reported.push_back(line);
            say("layout: " + line);
        }
    };
    for (size_t i = 0; i < placed.size(); ++i) {
        if (!placed[i].text)
            continue;
        const engine::RectF& box = placed[i].box;
        if (box.pos.x < whole.pos.x || box.pos.y < whole.pos.y || box.pos.x + box.size.x > whole.size.x + 0.5f ||
            box.pos.y + box.size.y > whole.size.y + 0.5f)
            report(nameOf(*placed[i].actor) + " leaves the stage");
        for (size_t j = 0; j < placed.size(); ++j) {
            if (j == i || related(placed[i].actor, placed[j].actor) || !overlap(box, placed[j].box))
                continue;
            // Over or under a picture, a text is as hard to read; two texts
            // are reported once.
            if (!placed[j].text || j > i)
                report(nameOf(*placed[i].actor) + " overlaps " + nameOf(*placed[j].actor));
        }
    }
    // The statistics overlay lies over the game on purpose, in the window's
    // top-left corner: what the game shows must not be under it.
    if (const engine::DebugActor* overlay = engine::DebugActor::overlay.get(); overlay && overlay->getStage()) {
        const engine::RectF covered = stageBox(*overlay, engine::RectF(0, 0, overlay->getWidth(), overlay->getHeight()));
        std::vector<Placed> texts;
        for (const engine::Actor* child = stage->getFirstChild(); child; child = child->getNextSibling())
            collectTexts(*child, texts);
        for (const Placed& text : texts)
            if (overlap(text.box, covered))
                report(nameOf(*text.actor) + " under the statistics overlay");
        if (frame - firstFrame == frames) {
            char line[128];
            std::snprintf(line, sizeof line, "layout: statistics overlay at %.0f,%.0f size %.0f x %.0f",
                          double(covered.pos.x), double(covered.pos.y), double(covered.size.x), double(covered.size.y));
            say(line);
        }
    }
    if (frame - firstFrame == frames)
        say("layout: " + std::to_string(frames) + " frames looked at, " + std::to_string(placed.size()) +
            " actors on a stage of " + std::to_string(int(whole.size.x)) + " x " + std::to_string(int(whole.size.y)));
}

uint64_t clockNs(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return uint64_t(now.tv_sec) * 1000000000ull + uint64_t(now.tv_nsec);
}

uint64_t monotonicNs() { return clockNs(CLOCK_MONOTONIC); }

// Frame intervals (hook to hook) of the steady frames after a warm-up, the
// allocations between two hooks, and the moment the frame after the first
// one with a running main script began: that frame has been presented.
void framesStep() {
    static const int warmUp = 60;
    static const int measured = [] {
        const char* text = std::getenv("QUVA_PROBE_FRAMES");
        return text ? std::max(10, std::atoi(text)) : 600;
    }();
    static int mainFrame = -1;
    static uint64_t last = 0;
    static std::vector<double> intervals;
    // CPU time of the frames: the main thread's, and the whole process's
    // (the GL driver's threads included), to tell work from waiting.
    static std::vector<double> mainCpu;
    static std::vector<double> processCpu;
    static uint64_t lastMainCpu = 0;
    static uint64_t lastProcessCpu = 0;
    static std::vector<uint64_t> perFrame;
    static uint64_t driverTotal = 0;
    const uint64_t now = monotonicNs();
    if (mainFrame < 0 && host::isMainStarted()) {
        mainFrame = frame;
        // Grown here, so that the probe's own records are not counted as the frames' allocations.
        intervals.reserve(size_t(measured) + 1);
        mainCpu.reserve(size_t(measured) + 1);
        processCpu.reserve(size_t(measured) + 1);
        perFrame.reserve(size_t(measured) + 1);
        findDriverRanges();
        // The start-up comparisons time the start and the end after it, no
        // steady frames: the quit is asked for in the first frame, as LOVE's
        // empty game quits in its first draw. The frame that sees it still
        // runs in full, so the process ends after the next one.
        if (std::getenv("QUVA_PROBE_FIRST_FRAME_ONLY"))
            engine::platform::requestQuit();
    } else if (mainFrame >= 0 && frame == mainFrame + 1) {
        std::printf("probe: first-frame-presented-ns=%llu frame=%d\n", static_cast<unsigned long long>(now), frame);
        std::fflush(stdout);
    }
    if (mainFrame < 0 || frame - mainFrame - warmUp > measured)
        return;
    const int steady = frame - mainFrame - warmUp;
    if (steady > 0) {
        intervals.push_back(double(now - last) / 1000.0);
        mainCpu.push_back(double(clockNs(CLOCK_THREAD_CPUTIME_ID) - lastMainCpu) / 1000.0);
        processCpu.push_back(double(clockNs(CLOCK_PROCESS_CPUTIME_ID) - lastProcessCpu) / 1000.0);
        perFrame.push_back(allocations.exchange(0));
        driverTotal += driverAllocations.exchange(0);
    }
    last = now;
    lastMainCpu = clockNs(CLOCK_THREAD_CPUTIME_ID);
    lastProcessCpu = clockNs(CLOCK_PROCESS_CPUTIME_ID);
    allocations = 0;
    driverAllocations = 0;
    countAllocations = steady >= 0;
    if (steady == measured) {
        countAllocations = false;
        // Frame by frame, in the order drawn, when asked: how the times run.
        if (std::getenv("QUVA_PROBE_INTERVALS")) {
            std::printf("probe: intervals-us=");
            for (const double interval : intervals)
                std::printf("%.0f ", interval);
            std::printf("\n");
        }
        std::sort(intervals.begin(), intervals.end());
        std::sort(mainCpu.begin(), mainCpu.end());
        std::sort(processCpu.begin(), processCpu.end());
        const auto at = [](const std::vector<double>& sorted, size_t p) {
            return sorted[std::min(sorted.size() - 1, sorted.size() * p / 100)];
        };
        uint64_t total = 0;
        for (uint64_t n : perFrame)
            total += n;
        double sum = 0;
        for (const double interval : intervals)
            sum += interval;
        std::printf("probe: frames=%zu mean-us=%.1f median-us=%.1f p95-us=%.1f p99-us=%.1f max-us=%.1f "
                    "allocations-per-frame=%.2f gl-driver-allocations-per-frame=%.2f\n",
                    intervals.size(), sum / double(intervals.size()), intervals[intervals.size() / 2],
                    at(intervals, 95), at(intervals, 99), intervals.back(), double(total) / double(perFrame.size()),
                    double(driverTotal) / double(perFrame.size()));
        // Named so that no key of the line above ends any of these.
        std::printf("probe: cpu main-cpu-us-p50=%.1f main-cpu-us-p95=%.1f process-cpu-us-p50=%.1f "
                    "process-cpu-us-p95=%.1f\n",
                    at(mainCpu, 50), at(mainCpu, 95), at(processCpu, 50), at(processCpu, 95));
        std::fflush(stdout);
        engine::platform::requestQuit();
    }
}

// The board that the first oxy.x_board.init() makes waits ten minutes
// between its searches for a board, far longer than any process test: set
// once the services have started (the board's start sets the program's
// own setup), before the main script runs its first update.
void boardSearchStep() {
    if (frame != 1)
        return;
    board::BoardSetup setup = board::BoardSetup::standard();
    setup.searchPauseMs = 10 * 60 * 1000;
    board::setGlobalBoardSetup(std::make_shared<const board::BoardSetup>(setup));
}

// The threads still alive once main has returned (reported at exit, after
// the static objects made after this probe are gone).
void reportThreadsAtExit() {
    int count = 0;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(tasks))
            if (entry->d_name[0] != '.')
                ++count;
        closedir(tasks);
    }
    std::printf("probe: threads at exit=%d\n", count);
    std::fflush(stdout);
}

// A library's own exit(7) in the middle of a frame (QUVA_PROBE_FRAME, by
// default the 60th), as Xlib ends a process: the static destructors run
// with the window, the services and the worlds still up.
void exitStep() {
    constexpr int kProbeExitCode = 7;
    int exitFrame = 60;
    if (const char* text = std::getenv("QUVA_PROBE_FRAME"))
        exitFrame = std::atoi(text);
    if (frame == exitFrame) {
        std::printf("probe: exit in frame %d\n", frame);
        std::fflush(stdout);
        std::exit(kProbeExitCode);
    }
}

// The operator's stop sent by the process to itself at the frame
// QUVA_PROBE_STOP_FRAME, for runs that no test waits on to signal them
// (the manual's commands, run as a reader types them).
void stopStep() {
    static const int stopFrame = [] {
        const char* text = std::getenv("QUVA_PROBE_STOP_FRAME");
        return text ? std::atoi(text) : 0;
    }();
    if (stopFrame > 0 && scriptFrame == stopFrame)
        kill(getpid(), SIGTERM);
}

void installProbe() {
    const char* kind = std::getenv("QUVA_PROBE");
    const std::string probe = kind ? kind : "";
    if (probe == "threads")
        std::atexit(&reportThreadsAtExit);
    host::setFrameProbe([probe] {
        ++frame;
        if (probe == "keys")
            keysStep();
        else if (probe == "service_keys")
            serviceKeysStep();
        else if (probe == "readback") {
            if (!advanceScriptClock())
                return;
            clickStep();
            pressStep();
            readbackStep();
            stopStep();
        } else if (probe == "frames")
            framesStep();
        else if (probe == "layout")
            layoutStep();
        else if (probe == "board_search")
            boardSearchStep();
        else if (probe == "exit")
            exitStep();
        else if (probe == "error_screen")
            errorScreenStep();
    });
}

}  // namespace

#if !VEK_ADDRESS_SANITIZER
// Every heap allocation of the process passes here (the C library's own
// allocator underneath), so that Lua's, SDL's and the engine's count alike.
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);

void* malloc(size_t size) {
    countAllocation(__builtin_return_address(0));
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
    countAllocation(__builtin_return_address(0));
    return __libc_calloc(count, size);
}
void* realloc(void* block, size_t size) {
    countAllocation(__builtin_return_address(0));
    return __libc_realloc(block, size);
}
}
#endif

int main(int argc, char** argv) {
    installProbe();
    // Frames unpaced, as the tests and benchmarks count them: the off-screen
    // driver gives no vertical sync, and the terminal would hold its frames
    // to a display's rate. Before the caller's own arguments, which may ask
    // otherwise (an update's "." mark stays first).
    std::vector<char*> args(argv, argv + argc);
    static char unpaced[] = "gl_swap_interval=0";
    const auto at = args.begin() + (argc > 1 && std::string_view(argv[1]) == "." ? 2 : 1);
    args.insert(at, unpaced);
    args.push_back(nullptr);
    return host::runProcess(int(args.size()) - 1, args.data());
}
