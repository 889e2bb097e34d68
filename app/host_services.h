#pragma once
// The services of other subsystems that start-up, the frame loop and the
// release call at fixed points. Where the subsystem exists the call goes to
// it; where it is not part of this build yet the call does what an absent
// service means (no updater: no update to start; no key panel: no tick), so
// that the host's order of steps stays complete and each service plugs in
// at its place.
namespace host {

// Mouse cursors: 0 to 11 SDL's system cursors, 101 the built-in 16 x 16
// cursor; each made once and cached. Other ids change nothing.
void setSystemCursor(int id);
void freeSystemCursors();
// The software mouse pointer on the stage (cursor "soft").
void createSoftCursor();
void releaseSoftCursor();

// The debug overlay (parameter `debugInfo`).
void showDebugOverlay();
void hideDebugOverlay();
void releaseDebugOverlay();

// The USB key panel (parameter `keyboard_usb`) and the RFID reader.
void startUsbKeyPanel();
void tickUsbKeyPanel();
void dropDeviceSingletons();

// The application updater: creates it, starts a verified staged update when
// there is one (true: the process must end) or else its thread.
bool startUpdaterOrUpdate();
void dropUpdater();
// The back-office client: made from the parameter store before the first
// main world's scripts run (kept across restarts, so queued queries are
// still sent), updated once per frame through the hook list, and released
// at the end.
void startBackOffice();
void dropBackOffice();

// The accounting memory's screen-orientation value (bits 5 and 6 of its
// settings byte); 0 without an accounting memory.
int accountingScreenOrientation();

}  // namespace host
