#include "app/host_error_screen.h"

#include <SDL2/SDL.h>
#include <imgui.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>
#include <memory>

#include "app/host_frame.h"
#include "app/host_state.h"
#include "app/host_stop_signal.h"
#include "app/host_window.h"
#include "base/build_mode.h"
#include "base/logging.h"
#include "base/vek_params.h"
#include "engine/imgui/imgui_actor.h"
#include "engine/platform/core.h"
#include "engine/platform/frame_update.h"
#include "engine/scene/stage.h"

namespace host {
namespace {

constexpr const char* kPublicationRecord = "publication.files";
// The screen needs no more frames than this: nothing on it moves.
constexpr uint32_t kFrameDelayMs = 30;

std::string& current() {
    static std::string text;
    return text;
}

// Tells when the game is published again: the publication writes its
// record of files at the working folder's top last, as a new file renamed
// into place or written where it was. Read without waiting: the frames
// never wait for the disk.
class PublicationWatch {
public:
    PublicationWatch() {
        _fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (_fd >= 0 && inotify_add_watch(_fd, ".", IN_CLOSE_WRITE | IN_MOVED_TO) < 0) {
            close(_fd);
            _fd = -1;
        }
        if (_fd < 0) {
            LOG_WARN << "the error screen cannot watch the working folder for a new publication ("
                     << std::strerror(errno) << "): end the terminal to run the game again";
        }
    }
    ~PublicationWatch() {
        if (_fd >= 0)
            close(_fd);
    }
    PublicationWatch(const PublicationWatch&) = delete;
    PublicationWatch& operator=(const PublicationWatch&) = delete;

    bool published() {
        if (_fd < 0)
            return false;
        alignas(inotify_event) char buffer[4096];
        bool found = false;
        for (;;) {
            const ssize_t got = read(_fd, buffer, sizeof buffer);
            if (got <= 0)
                return found;
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0 && std::strcmp(event->name, kPublicationRecord) == 0)
                    found = true;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
    }

private:
    int _fd = -1;
};

// The error over the whole window, in ImGui's own letters: no font of the
// game is needed, nor anything the failed world made.
void drawError(const std::string& error) {
    const ImGuiIO& io = ImGui::GetIO();
    ImGui::SetNextWindowPos(ImVec2(0, 0), ImGuiCond_Always);
    ImGui::SetNextWindowSize(io.DisplaySize, ImGuiCond_Always);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(0.35f, 0.04f, 0.04f, 1.0f));
    ImGui::Begin(kErrorScreenTitle, nullptr, ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoMove |
                                                 ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoSavedSettings);
    ImGui::TextUnformatted(kErrorScreenTitle);
    ImGui::Separator();
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(error.c_str());
    ImGui::PopTextWrapPos();
    ImGui::Separator();
    ImGui::TextUnformatted("Publish the game again to run it, or end the terminal (Left-Ctrl+F12).");
    ImGui::End();
    ImGui::PopStyleColor();
}

}  // namespace

bool showsErrors() {
    const std::shared_ptr<base::VekParams> params = base::VekParams::current();
    // The terminal's debug mode is a developer's own run too.
    return params && params->getBool("show_errors", base::buildMode(params) == base::BuildMode::Debug);
}

bool showErrorUntilPublished(const std::string& error) {
    engine::Stage* stage = engine::Stage::instance().get();
    if (!stage)
        return false;
    PublicationWatch publication;
    current() = error;
    engine::intrusive_ptr<engine::ImGuiActor> screen(new engine::ImGuiActor());
    screen->setPriority(32000);
    screen->setRender([text = error] { drawError(text); }, "the error screen");
    stage->addChild(screen);
    // The window's keys again (the world's release took them): Left-Ctrl+F12 ends.
    listenToStageKeys();
    bool again = false;
    for (;;) {
        const bool quit = engine::platform::update();
        if (takeStop() || ((quit || takeInterrupt()) && HostState::instance().appClose))
            break;
        if (publication.published()) {
            again = true;
            break;
        }
        stage->update();
        runFrameProbeStep();
        drawStageFrame();
        SDL_Delay(kFrameDelayMs);
    }
    LOG_INFO << (again ? "the game was published again: its world is built again" : "the error screen ends with the terminal");
    current().clear();
    screen->setRender({});
    screen->detach();
    removeHostListeners();
    return again;
}

const std::string& shownError() { return current(); }

}  // namespace host
