/*
 * Works out where the accounting image and its witness lie, opens the memory there at start, and
 * hands the touch record that comes back to the engine's calibration. The early question about a
 * missing image and the start itself both build the witness's name from savesFolderOf, so both
 * must go on using it to reach the same file. No state is kept here; it lives in the XMemory
 * passed in.
 */
#include "board/memory/memory_service.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "base/logging.h"
#include "base/murmur_hash.h"
#include "base/vek_params.h"
#include "board/memory/script_settings.h"
#include "board/memory/x_memory_lock.h"
#include "engine/core/key_devices.h"
#include "engine/core/touch_calibration.h"
#include "engine/fs/file.h"
#include "engine/fs/std_file_system.h"

namespace board {

MemoryService::Setup MemoryService::Setup::fromParams(base::VekParams& params) {
    Setup setup;
    setup.boardHoldsImage = params.getBool("keyboard_usb_zgb2", false);
    setup.savesFolder = savesFolderOf(engine::file::getWritableFileSystem().getPath());
    setup.slotFiles = params.settings().slotFiles;
    setup.witnessFile = witnessFileFor(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"), setup.savesFolder);
    return setup;
}

std::string MemoryService::savesFolderOf(const std::string& dataFolder) {
    std::string folder = dataFolder + "/" + kSavesFolder;
    // Runs of "/" shrink to one, so "/data" and "/data/" both give "/data/saves/". The spelling
    // matters: it is hashed into the witness's name, and the image path built on it is compared as
    // text with the one in the witness.
    folder.erase(std::unique(folder.begin(), folder.end(), [](char a, char b) { return a == '/' && b == '/'; }),
                 folder.end());
    return folder;
}

std::string MemoryService::witnessedImageMissingIn(const std::string& dataFolder) {
    const std::string savesFolder = savesFolderOf(dataFolder);
    const std::string witnessFile = witnessFileFor(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"), savesFolder);
    // No witness there (a home that cannot be made holds none): SDL's own
    // refusal of the folder says more.
    struct stat info {};
    if (witnessFile.empty() || ::lstat(witnessFile.c_str(), &info) != 0)
        return {};
    const std::string imagePath = XMemory::imagePathIn(savesFolder);
    if (!witnessedImageMissing(MemoryWitness(witnessFile).read(imagePath), imagePath))
        return {};
    return "the data folder " + dataFolder + " is not written at this start: its accounting image " + imagePath +
           " is missing where the witness " + witnessFile + " names it";
}

std::string MemoryService::witnessFileFor(const char* stateHome, const char* home, const std::string& savesFolder) {
    // As the base-directory rule has it, a relative XDG_STATE_HOME is ignored.
    std::string folder;
    if (stateHome && stateHome[0] == '/')
        folder = stateHome;
    else if (home && home[0] == '/')
        folder = std::string(home) + "/.local/state";
    else
        return {};
    // One witness for each data folder: installations of one user (a
    // development machine's games, two cabinets' worth of tests) never take
    // each other's witness away.
    char name[32];
    // The name takes 27 characters and a closing zero, which fits the 32 bytes; snprintf would cut
    // a longer pattern short.
    std::snprintf(name, sizeof name, "accounting-%08x.witness",
                  static_cast<unsigned>(base::MurmurHash2(savesFolder.data(), static_cast<int>(savesFolder.size()), 0)));
    return folder + "/quva/" + name;
}

void MemoryService::start(const Setup& setup, XMemory& memory) {
    if (setup.boardHoldsImage)
        return;
    // Sampled before the storage is opened, because the image check inside openStorage takes the
    // door's state as an argument.
    const bool doorOpen = engine::key_devices::keyIsPressed(XMemory::kDoorKey);
    if (setup.witnessFile.empty()) {
        LOG_WARN << "no place for the accounting memory's witness (neither XDG_STATE_HOME nor HOME set): a start "
                    "that finds no image takes it for a first start";
    }
    // When openStorage refuses the folder or finds a witnessed image missing, it returns an empty
    // record, and the calibration stays as it was.
    applyTouchRecord(memory.openStorage(setup.savesFolder, setup.slotFiles, doorOpen, setup.witnessFile));
}

int MemoryService::screenOrientation(XMemory& memory) {
    // The lock object lives until the return, so the setting is read while it is held.
    XMemoryLock hold(memory, false);
    return static_cast<int>(memory.setting(kScreenFlipSetting));
}

void applyTouchRecord(const TouchRecord& record) {
    if (record == TouchRecord{})
        return;
    engine::setTouchCalibration(record.swapped, record.x_min, record.x_max, record.y_min, record.y_max);
    engine::enableTouchCalibration(true);
}

}  // namespace board
