#include "engine/fs/data_folder_guard.h"

#include <sys/stat.h>

#include <mutex>

#include "engine/fs/data_folder_hold.h"

namespace engine::file {
namespace {

struct Watch {
    std::string folder;
    bool known = false;  // whether the identity below has been taken
    dev_t device = 0;
    ino_t inode = 0;
};

std::mutex& watchMutex() {
    static std::mutex mutex;
    return mutex;
}

Watch& watch() {
    static Watch watched;
    return watched;
}

bool identify(const std::string& folder, struct stat& info) {
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

void watchDataFolder(const std::string& folder) {
    std::lock_guard hold(watchMutex());
    Watch& watched = watch();
    watched = Watch{folder};
    struct stat info {};
    if (!folder.empty() && identify(folder, info)) {
        watched.known = true;
        watched.device = info.st_dev;
        watched.inode = info.st_ino;
    }
}

std::string dataFolderMoved(const std::string& path) {
    if (std::string refused = dataFolderHoldRefusal(path); !refused.empty())
        return refused;
    std::lock_guard hold(watchMutex());
    Watch& watched = watch();
    if (watched.folder.empty() || path.compare(0, watched.folder.size(), watched.folder) != 0)
        return {};
    struct stat info {};
    if (!identify(watched.folder, info)) {
        // Not there yet (a first start makes it), or gone: a disk that went
        // away may leave a mount point where the folder's path finds nothing,
        // and a folder made anew there would hold what the disk never sees.
        if (!watched.known)
            return {};
        return "the data folder " + watched.folder + " is no longer the disk it was at the start (it is gone)";
    }
    if (!watched.known) {
        watched.known = true;
        watched.device = info.st_dev;
        watched.inode = info.st_ino;
        return {};
    }
    if (info.st_dev == watched.device && info.st_ino == watched.inode)
        return {};
    return "the data folder " + watched.folder + " is no longer the disk it was at the start (it was device " +
           std::to_string(watched.device) + " inode " + std::to_string(watched.inode) + ", now device " +
           std::to_string(info.st_dev) + " inode " + std::to_string(info.st_ino) + ")";
}

}  // namespace engine::file
