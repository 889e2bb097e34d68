#include "app/host_data_folder.h"

#include <SDL2/SDL.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "app/host_bundle_copies.h"
#include "app/host_leftovers.h"
#include "app/host_startup.h"
#include "app/host_update_hand_over.h"
#include "base/logging.h"
#include "base/vek_params.h"
#include "board/memory/memory_service.h"
#include "engine/fs/data_folder_hold.h"
#include "engine/fs/file.h"
#include "engine/process/update_hand_over.h"
#include "script/cookie_store.h"

namespace host {
namespace {

// An update's new build has waited for the old one to let go of the
// terminal, but the old one's lock may outlive it by a moment (or, from an
// older build, the wait is this one); any other start finds out at once
// whether another process keeps the folder.
std::chrono::milliseconds holdWait() {
    return startedByUpdate() ? engine::process::kLegacyHandOverWait : std::chrono::milliseconds(0);
}

// Why SDL could not make `folder` when a part of its path is there but
// closed to this user (a copy or restore done as another user leaves the
// folders that user's): SDL's own text would say the folder could not be
// made, of a folder that exists. "" when no part of the path is so.
std::string closedFolderReason(const std::string& folder) {
    std::string reached = "/";
    for (size_t at = folder.find('/', 1); at != std::string::npos; at = folder.find('/', at + 1)) {
        const std::string next = folder.substr(0, at + 1);
        struct stat info {};
        if (::stat(next.c_str(), &info) == 0) {
            reached = next;
            continue;
        }
        // Anything but a folder this user may not enter is SDL's to tell.
        struct stat closed {};
        if (errno != EACCES || ::stat(reached.c_str(), &closed) != 0)
            return {};
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(closed.st_mode & 07777));
        return reached + " is there, but this user (uid " + std::to_string(::geteuid()) +
               ") may not enter it: it belongs to uid " + std::to_string(closed.st_uid) + " with mode " + mode +
               " (copied or restored as another user?), so " + folder + " cannot be reached";
    }
    return {};
}

// A top screen's process is told by its `top_screen_server`, which gives it
// an identity (and a store) of its own as well.
std::string topScreenServer() {
    const std::shared_ptr<base::VekParams> params = base::VekParams::current();
    return params ? params->getString("top_screen_server") : std::string();
}

}  // namespace

void openDataFolder(const char* organisation, const char* application) {
    // Asked before SDL makes the folder: a folder whose disk is missing (its
    // mount point empty) is not made, nor anything in it.
    const std::string expected = engine::file::preferenceFolderFor(organisation, application);
    const std::string absent = expected.empty() ? std::string() : board::MemoryService::witnessedImageMissingIn(expected);
    if (!absent.empty()) {
        engine::file::initWithoutMaking(expected);
        // Under the path every later one is made from ("a//b" written "a/b").
        engine::file::markDataFolderAbsent(engine::file::getWritableFileSystem().getPath(), absent);
    } else if (!engine::file::init(organisation, application)) {
        // Without its folder the terminal would keep its accounting memory
        // wherever an empty path leads (the current directory, or
        // "/saves/"): it refuses to start instead.
        const std::string closed = expected.empty() ? std::string() : closedFolderReason(expected);
        throw NoDataFolder("no data folder: " + (closed.empty() ? std::string(SDL_GetError()) : closed));
    }

    const std::shared_ptr<script::VekCookie> cookie = script::VekCookie::instance();
    if (!cookie)
        throw std::runtime_error("no cookie store");
    try {
        // An update's new build is the installation it replaces: it waits for
        // that build's lock as for its data folder.
        cookie->lockOrThrow(absent.empty(), holdWait());
    } catch (const script::LockUnavailable& e) {
        if (e.folderFault())
            throw NoDataFolder(std::string("the data folder cannot be used: ") + e.what());
        throw std::runtime_error(e.what());
    }
    if (!absent.empty())
        return;

    const std::string folder = engine::file::getWritableFileSystem().getPath();
    if (const std::string screen = topScreenServer(); !screen.empty()) {
        // Its own store is written there: a folder it cannot write is refused as for the game.
        if (const std::string unwritable = engine::file::unwritableDataFolder(folder); !unwritable.empty())
            throw NoDataFolder("the data folder cannot be used: " + unwritable);
        // Never the keeper, whichever started first: a top screen's process
        // started before the game would otherwise keep the game's memory.
        std::string why = "the data folder " + (folder.empty() ? std::string(".") : folder) +
                          " is the game's: a top screen's process (top_screen_server '" + screen +
                          "') neither reads nor writes its accounting memory or flat-memory images; every booking "
                          "and image save is refused";
        LOG_INFO << why;
        engine::file::leaveDataFolderToGame(folder, std::move(why));
        useBundleCopies();
        return;
    }
    const engine::file::DataFolderHoldState hold = engine::file::holdDataFolder(folder, holdWait());
    switch (hold.hold) {
    case engine::file::DataFolderHold::Unusable:
        throw NoDataFolder("the data folder cannot be used: " + hold.why);
    case engine::file::DataFolderHold::Unlockable: LOG_WARN << hold.why; break;
    case engine::file::DataFolderHold::Elsewhere:
        // The start goes on (a build being tried books nothing); nothing
        // of the folder is read or written, leftovers included: they may be
        // the other process's replacements under way.
        LOG_ERROR << hold.why;
        useBundleCopies();
        return;
    default: break;
    }
    // Before anything of this process writes to the data folder.
    removeCrashLeftovers();
    tidyBundleCopies();
}

}  // namespace host
