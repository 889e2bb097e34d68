#pragma once
// The accounting memory's front door in the host's service list: what it
// reads from the parameter store, its start (in file mode: the image file
// loaded from "saves", checked with the door state, its touch calibration
// handed to the engine, the slot files read) and its per-frame step and
// release, which have nothing to do; and the screen orientation it keeps.
#include <string>

#include "base/params_settings.h"
#include "board/memory/x_memory.h"

namespace base {
class VekParams;
}

namespace board {

struct MemoryService {
    // The folder of the image and slot files below the writable folder.
    static constexpr const char* kSavesFolder = "saves/";

    struct Setup {
        // `keyboard_usb_zgb2`: the game board's RAM is the image's home and
        // its load checks the image; start leaves it to the board.
        bool boardHoldsImage = false;
        // The folder of the image file, ending in "/": "saves/" of the
        // writable data folder.
        std::string savesFolder;
        base::SlotFileParams slotFiles = base::defaultSlotFileParams();
        // The witness that the memory was kept (memory_witness.h), outside
        // the data folder; "" for none (neither XDG_STATE_HOME nor HOME).
        std::string witnessFile;

        static Setup fromParams(base::VekParams& params);
    };

    // The witness's place for the environment and the saves folder given:
    // "quva/accounting-<8 hex digits of the saves folder's hash>.witness" in
    // XDG_STATE_HOME, else in HOME's ".local/state"; "" without either.
    static std::string witnessFileFor(const char* stateHome, const char* home, const std::string& savesFolder);

    // The saves folder of a data folder, its "/" doubled nowhere.
    static std::string savesFolderOf(const std::string& dataFolder);
    // Asked before anything is made in the data folder: "" unless the
    // memory's witness names an image in `dataFolder` (with its "/") that is
    // missing (the folder's disk not mounted), and then why nothing may be
    // written there at this start.
    static std::string witnessedImageMissingIn(const std::string& dataFolder);

    // Throws std::runtime_error when the saves folder cannot be made.
    static void start(const Setup& setup) { start(setup, XMemory::instance()); }
    static void start(const Setup& setup, XMemory& memory);
    static void frameUpdate() {}
    static void release() {}

    // The screen-flip setting (1: the stage is shown turned upside down); 0
    // while the image holds nothing yet.
    static int screenOrientation() { return screenOrientation(XMemory::instance()); }
    static int screenOrientation(XMemory& memory);
};

// Puts a touch record the check handed back into the engine's calibration;
// only a record of all zeros means none was stored, and changes nothing.
// Main thread.
void applyTouchRecord(const TouchRecord& record);

}  // namespace board
