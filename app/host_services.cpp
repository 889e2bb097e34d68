// Services of subsystems that are not part of this build yet keep their
// place in the host's order here: the software cursor,
// the USB key panel and RFID reader, the updater and the accounting memory. Each is replaced by the call into its subsystem
// when that lands.
#include "app/host_services.h"

#include "base/hook_list.h"
#include "engine/debug/debug_actor.h"
#include "net/backoffice/client_main.h"

namespace host {

void createSoftCursor() {}
void releaseSoftCursor() {}

// The statistics overlay; showing it loads the built-in system resources
// (whose "system" font text fields take by default), and releasing it
// releases them.
void showDebugOverlay() { engine::DebugActor::show(); }
void hideDebugOverlay() { engine::DebugActor::hide(); }
void releaseDebugOverlay() { engine::DebugActor::release(); }

void startUsbKeyPanel() {}
void tickUsbKeyPanel() {}
void dropDeviceSingletons() {}

bool startUpdaterOrUpdate() { return false; }
void dropUpdater() {}
void startBackOffice() {
    static bool pumped = false;
    vek::ClientMain::makeInstance();
    if (pumped)
        return;
    pumped = true;
    // The client's own exceptions never leave update; a done callback's do,
    // and the frame loop then restarts the world as for any failing frame.
    base::MainInitList::instance()->add()->onUpdate = [] {
        if (const std::shared_ptr<vek::ClientMain> client = vek::ClientMain::instance())
            client->update();
    };
}

void dropBackOffice() { vek::ClientMain::setInstance(nullptr); }

int accountingScreenOrientation() { return 0; }

}  // namespace host
