#pragma once
// The process-wide state of the terminal host: what start-up, the frame loop,
// the script world life cycle and the release share. Main thread only, except
// where a member says otherwise.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/sound/audio_start.h"

class LuaInstance;

namespace host {

// The host's script state machine.
enum class AppState { None, Loading, Loaded, WorldReady, Running };

struct HostState {
    // The one state of the process, made at first use and never destroyed.
    static HostState& instance();

    AppState appState = AppState::None;
    // The first-frame initialisation has run; cleared by every release of the world.
    bool firstFrameDone = false;
    // Whether a quit request of the window ends the process (`app_close`).
    bool appClose = true;
    // Slow-machine emulation of the frame loop (`emulSlowPC`).
    bool emulSlowPC = false;
    // The main entry function returned without error; never cleared.
    bool mainStarted = false;
    bool minimised = false;
    bool screenFlipped = false;

    // Frame-rate measurement.
    int framesSinceMeasure = 0;
    int32_t lastMeasureTime = 0;
    bool measureStarted = false;
    int framesPerSecond = 0;

    // Every world of the process; the main world is the last one. Closed by
    // the host's release (releaseScriptWorld), never by a static destructor.
    std::vector<std::shared_ptr<LuaInstance>> luaInstances;
    // `oxy.memory` of the destroyed world, waiting for the next one.
    std::string savedMemory;
    bool dataFolderMounted = false;
    // The listener of raw SDL events on the core dispatcher; -1 while none.
    int rawEventListenerId = -1;
    // SDL's audio subsystem, starting beside the window and context until
    // the sound system needs it.
    engine::AudioStart audioStart;
};

// True once the main script's entry function has returned without error.
bool isMainStarted();

// Calls `step` with every world of the process. By index, each world held
// while it is called: a script called here may change the list, and copying
// the list would cost an allocation a frame.
template <class Step>
void forEachWorld(Step step) {
    const std::vector<std::shared_ptr<LuaInstance>>& worlds = HostState::instance().luaInstances;
    for (size_t i = 0; i < worlds.size(); ++i) {
        const std::shared_ptr<LuaInstance> world = worlds[i];
        step(*world);
    }
}

}  // namespace host
