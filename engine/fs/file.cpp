#include "engine/fs/file.h"

#include <SDL2/SDL_filesystem.h>
#include <SDL2/SDL_stdinc.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <new>

#include "engine/fs/data_folder_guard.h"
#include "engine/fs/file_name.h"
#include "engine/fs/folder_flush.h"
#include "engine/fs/temporary_files.h"

namespace engine::file {
namespace {

// Set by init(), cleared by free(): init() acts once per mounting.
std::atomic<bool> initialised{false};
// What the acting init() gave: false when SDL had no folder for the names.
std::atomic<bool> preferenceFolderGiven{true};

// SDL makes the folders of the two names when they are missing, and says
// nothing of it: the parents of the innermost `levels` folders of `folder`
// are flushed, so that a power cut cannot take a folder (and every file
// then kept in it) that a start made. A folder that was there before the
// start was flushed by the start that made it: a flush then costs a
// journal commit on a busy disk (milliseconds) and keeps nothing more.
void keepMadeFolders(std::string folder, int levels) {
    for (; levels > 0 && !folder.empty(); --levels) {
        folder = parentFolder(folder);
        if (const std::string error = flushFolder(folder); !error.empty())
            log::errorFormatted("the data folder may not survive a power cut: %s", error.c_str());
    }
}

bool isFolder(const std::string& path) {
    struct stat status {};
    return !path.empty() && ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

STDFileSystem& getRootFileSystem() {
    static STDFileSystem root(true);
    return root;
}

STDFileSystem& getWritableFileSystem() {
    static STDFileSystem writable(false);
    return writable;
}

bool init(const char* organisation, const char* application) {
    if (initialised.exchange(true))
        return preferenceFolderGiven;
    STDFileSystem& writable = getWritableFileSystem();
    preferenceFolderGiven = true;
    if (organisation && *organisation && application && *application) {
        // SDL creates the folder; without one the writable folder stays the
        // current directory.
        const bool existed = isFolder(preferenceFolderFor(organisation, application));
        char* preferences = SDL_GetPrefPath(organisation, application);
        if (preferences) {
            writable.setPath(preferences);
            SDL_free(preferences);
            if (!existed)
                keepMadeFolders(writable.getPath(), 2);
        } else {
            writable.setPath("");
            preferenceFolderGiven = false;
        }
    } else {
        // An existing folder (or one that cannot be made) is no error here:
        // the host's write test finds out whether the folder is usable.
        if (::mkdir("../data-ram/", 0777) == 0)
            keepMadeFolders("../data-ram/", 1);
        writable.setPath("../data-ram/");
    }
    watchDataFolder(writable.getPath());
    getRootFileSystem().mount(&writable);
    return preferenceFolderGiven;
}

std::string preferenceFolderFor(const char* organisation, const char* application) {
    // SDL's own rule for the folder of SDL_GetPrefPath.
    const char* base = SDL_getenv("XDG_DATA_HOME");
    std::string append = "/";
    if (!base) {
        base = SDL_getenv("HOME");
        append = "/.local/share/";
    }
    if (!base || !*base)
        return {};
    std::string folder(base);
    if (folder.back() == '/')
        append.erase(0, 1);
    return folder + append + organisation + "/" + application + "/";
}

void initWithoutMaking(const std::string& folder) {
    if (initialised.exchange(true))
        return;
    preferenceFolderGiven = true;
    STDFileSystem& writable = getWritableFileSystem();
    writable.setPath(folder.c_str());
    watchDataFolder(writable.getPath());
    getRootFileSystem().mount(&writable);
}

void free() {
    getRootFileSystem().unmount(&getWritableFileSystem());
    watchDataFolder("");
    initialised = false;
}

void mount(FileSystem* fileSystem) { getRootFileSystem().mount(fileSystem); }

void unmount(FileSystem* fileSystem) { getRootFileSystem().unmount(fileSystem); }

fileHandle* open(const std::string& name, const char* mode, ErrorPolicy policy) {
    std::string normalized;
    if (!normalizeName(name.c_str(), normalized)) {
        handleErrorPolicy(policy, "can't open file: %s", name.c_str());
        return nullptr;
    }
    fileHandle* handle = nullptr;
    if (getRootFileSystem().open(normalized.c_str(), mode, Silent, handle) != FileSystem::Ok || !handle) {
        handleErrorPolicy(policy, "can't open file: %s", normalized.c_str());
        return nullptr;
    }
    return handle;
}

bool close(fileHandle* handle) { return handle ? handle->release() : true; }

uint32_t read(fileHandle* handle, void* destination, uint32_t size) {
    return handle ? handle->read(destination, size) : 0;
}

uint32_t write(fileHandle* handle, const void* source, uint32_t size) {
    return handle ? handle->write(source, size) : 0;
}

uint32_t size(fileHandle* handle) { return handle ? handle->getSize() : 0; }

int32_t seek(fileHandle* handle, uint32_t offset, int whence) {
    return handle ? handle->seek(offset, whence) : -1;
}

uint32_t tell(fileHandle* handle) { return handle ? handle->tell() : 0; }

uint32_t read(fileHandle* handle, ByteBuffer& buffer) {
    const uint32_t total = size(handle);
    if (total == 0)
        return 0;
    try {
        buffer.resize(total);
    } catch (const std::bad_alloc&) {
        buffer.clear();
        return 0;
    }
    const uint32_t count = handle->read(buffer.data(), total);
    buffer.resize(count);
    return count;
}

bool readFile(const std::string& name, ByteBuffer& buffer, ErrorPolicy policy) {
    buffer.clear();
    std::string normalized;
    if (!normalizeName(name.c_str(), normalized)) {
        handleErrorPolicy(policy, "can't read file: %s to buffer", name.c_str());
        return false;
    }
    if (getRootFileSystem().read(normalized.c_str(), buffer, policy) != FileSystem::Ok) {
        buffer.clear();
        handleErrorPolicy(policy, "can't read file: %s to buffer", normalized.c_str());
        return false;
    }
    return true;
}

bool writeFile(const std::string& name, const ByteBuffer& buffer, ErrorPolicy policy) {
    return writeFile(name, buffer.data(), buffer.size(), policy);
}

bool writeFile(const std::string& name, const void* data, size_t size, ErrorPolicy policy) {
    std::string normalized;
    if (!normalizeName(name.c_str(), normalized) || (size > 0 && !data)) {
        handleErrorPolicy(policy, "can't open file: %s", name.c_str());
        return false;
    }
    std::string error;
    if (getRootFileSystem().replaceFile(normalized.c_str(), data, size, error) != FileSystem::Ok) {
        handleErrorPolicy(policy, "%s", error.empty() ? ("can't open file: " + normalized).c_str() : error.c_str());
        return false;
    }
    return true;
}

bool deleteFile(const std::string& name, ErrorPolicy policy) {
    if (getRootFileSystem().deleteFile(name.c_str()) != FileSystem::Ok) {
        handleErrorPolicy(policy, "can't delete file: %s", name.c_str());
        return false;
    }
    return true;
}

bool rename(const std::string& source, const std::string& destination, ErrorPolicy policy) {
    if (getRootFileSystem().renameFile(source.c_str(), destination.c_str()) != FileSystem::Ok) {
        handleErrorPolicy(policy, "can't rename file: %s to %s", source.c_str(), destination.c_str());
        return false;
    }
    return true;
}

bool makeDirectory(const std::string& name) {
    return getRootFileSystem().makeDirectory(name.c_str()) == FileSystem::Ok;
}

FileSystem::Status deleteDirectory(const std::string& name) {
    return getRootFileSystem().deleteDirectory(name.c_str());
}

bool exists(const std::string& name) {
    std::string normalized;
    if (!normalizeName(name.c_str(), normalized))
        return false;
    return getRootFileSystem().exists(normalized.c_str());
}

}  // namespace engine::file
