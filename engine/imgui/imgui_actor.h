#pragma once
// The actor that hosts Dear ImGui in the scene. Its constructor creates the
// process's ImGui context (a second actor while one lives is refused), with
// the dark style and the service font "tahoma.ttf" of the working directory
// at 20 pixels (Cyrillic ranges) when that file is a font (a file that is
// there and cannot be read or is no font leaves ImGui's own 13-pixel font,
// with a line in the log; no file, the same without the line); it feeds SDL
// input to the context through the core's raw event hook, and each stage
// render runs one whole ImGui frame whose content comes from the render
// function, drawn through the engine's renderer at the actor's place in the
// render order, and its context is made current; the library's own files (its
// window settings) live in the data folder (imgui_settings_files.h). The
// destructor removes the hook and destroys its own context, unless a script
// destroyed it before (whatever context is current then: the current one
// stays current unless it was the actor's).
//
// Events are taken from the engine only while ImGui wants them: a press, a
// release, a motion or the wheel over a window of the last frame, and
// elsewhere while ImGui holds the pointer (imgui_pointer_share.h, which says
// how a drag follows its press; fingers alike), typed text while a text input
// is active, and of the keys only those ImGui uses then (imgui_key_use.h): a
// focused window alone keeps no key, and the function keys always pass, so
// the terminal's and the game's own keys work whatever has the focus. Window
// and quit events always pass. What ImGui wanted is forgotten as soon as a
// frame goes by without an ImGui frame, when the render function is cleared,
// and when the actor leaves the stage (it gets no frames there).
//
// A screen that draws no frames (no render function, off the stage, hidden)
// takes no input and keeps none: its context is given nothing while it
// draws none, and its next frame starts from where the pointer is then, with
// no button held, no key and no text pending, so that a touch the game got
// meanwhile cannot press a button of the screen that lies where it was.
//
// A render function that throws leaves the context recovered (windows and
// stacks it left open are closed and the frame ended) and the renderer as it
// was, then the exception goes on. One that returns with windows, stacks or
// PrimReserve room left open has them closed before the frame is drawn
// (unwritten room as triangles without area), with a line in the log that
// names the windows and where the render function was defined, once per
// cause.
// Main thread only.
#include <SDL2/SDL.h>

#include <functional>
#include <string>

#include "engine/imgui/imgui_draw.h"
#include "engine/imgui/imgui_input.h"
#include "engine/imgui/imgui_key_use.h"
#include "engine/imgui/imgui_left_open_log.h"
#include "engine/imgui/imgui_pointer_share.h"
#include "engine/scene/actor.h"

struct ImGuiContext;
struct ImGuiContextHook;

namespace engine {

class ImGuiActor : public Actor {
public:
    // Throws std::logic_error when another ImGuiActor exists.
    ImGuiActor();
    ~ImGuiActor() override;

    // The living actor, or null.
    static ImGuiActor* current();

    // An empty function clears it: no ImGui frame runs then, and the screen
    // takes no input from here on. `origin` says where the function was
    // defined ("at service.lua:12"), for the log.
    void setRender(std::function<void()> render, std::string origin = {});
    bool hasRender() const { return static_cast<bool>(_renderFunc); }
    bool windowFocused() const { return _windowFocused; }

    // Runs one ImGui frame without drawing it (what doRender does before it
    // draws): for service code without a GL context and for tests. Nothing
    // happens without a render function or without a current context. The
    // frame's time step is the time since the last one, or the seconds
    // given (a test plays frames of a set length: key repeats and double
    // clicks count in frame time).
    void runFrame();
    void runFrame(double seconds);
    // The event hook; true when the event is consumed.
    bool onSDLEvent(SDL_Event& event);

    // The size ImGui lays out in; by default the drawable size, else the
    // viewport drawn into, else 800 x 480.
    void setDisplaySize(float width, float height) {
        _displayWidth = width;
        _displayHeight = height;
    }

    void destroy() override;

protected:
    void doRender(const RenderState& state) override;
    void doUpdate(const UpdateState& state) override;
    void onRemovedFromStage() override;

private:
    // Closes what the frame left open and ends it.
    static void recoverFrame();
    // The context's shutdown hook: the actor no longer owns it.
    static void forgetContext(ImGuiContext* context, ImGuiContextHook* hook);
    void clearWants();

    ImGuiContext* _context = nullptr;
    std::function<void()> _renderFunc;
    std::string _renderOrigin;
    imgui::LeftOpenLog _leftOpenLog;
    bool _windowFocused = false;
    imgui::PointerShare _pointers;
    imgui::KeyboardWants _wantKeys;
    bool _frameSinceUpdate = false;
    // Whether the context is given input: from a frame drawn until a frame
    // of the stage goes by without one.
    bool _takingInput = false;
    float _displayWidth = 0;
    float _displayHeight = 0;
    float _viewportWidth = 0;
    float _viewportHeight = 0;
    imgui::ImGuiInput _input;
    imgui::ImGuiDrawing _drawing;
};

using spImGuiActor = intrusive_ptr<ImGuiActor>;

}  // namespace engine
