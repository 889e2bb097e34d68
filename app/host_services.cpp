// Services of subsystems that are not part of this build yet keep their
// place in the host's order here: the software cursor, the debug overlay,
// the USB key panel and RFID reader, the updater, the back-office client and
// the accounting memory. Each is replaced by the call into its subsystem
// when that lands.
#include "app/host_services.h"

#include "engine/res/system_resources.h"

namespace host {

void createSoftCursor() {}
void releaseSoftCursor() {}

// The overlay itself is not built yet; what showing it brings besides the
// overlay, the built-in system resources (whose "system" font text fields
// take by default), is loaded already, and released with it.
void showDebugOverlay() { engine::system_resources::initialize(); }
void hideDebugOverlay() {}
void releaseDebugOverlay() { engine::system_resources::release(); }

void startUsbKeyPanel() {}
void tickUsbKeyPanel() {}
void dropDeviceSingletons() {}

bool startUpdaterOrUpdate() { return false; }
void dropUpdater() {}
void dropBackOffice() {}

int accountingScreenOrientation() { return 0; }

}  // namespace host
