#include "engine/fs/std_file_system.h"

#include <SDL2/SDL_rwops.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

#include "engine/core/path.h"
#include "engine/fs/data_folder_guard.h"
#include "engine/fs/file_name.h"
#include "engine/fs/folder_flush.h"
#include "engine/fs/replaced_file.h"
#include "engine/fs/std_file_handle.h"

namespace engine::file {
namespace {

// fopen() opens a folder for reading on Linux, and every read of it then
// fails; a folder is not a file, so it is refused before SDL sees it.
bool isFolder(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

SDL_RWops* openStream(const std::string& path, const char* mode) {
    if (isFolder(path))
        return nullptr;
    return SDL_RWFromFile(path.c_str(), mode);
}

}  // namespace

STDFileSystem::STDFileSystem(bool readOnly) : FileSystem(readOnly) {}

STDFileSystem::~STDFileSystem() = default;

void STDFileSystem::setPath(const char* folder) {
    _folder = path::normalizeToString(folder ? folder : "");
    if (!_folder.empty() && _folder.back() != '/')
        _folder += '/';
}

std::string STDFileSystem::getFullPath(const char* name) const {
    return _folder + (name ? name : "");
}

bool STDFileSystem::getFullPath(const char* name, char* buffer, size_t bufferSize) const {
    if (!buffer || bufferSize == 0)
        return false;
    buffer[0] = 0;
    const std::string full = getFullPath(name);
    if (full.size() >= bufferSize)
        return false;
    std::memcpy(buffer, full.c_str(), full.size() + 1);
    return true;
}

bool STDFileSystem::hostPath(const char* name, std::string& path) const {
    if (!name)
        return false;
    path = getFullPath(name);
    return path.size() <= kMaxNameLength;
}

FileSystem::Status STDFileSystem::doOpen(const char* name, const char* mode, ErrorPolicy, fileHandle*& handle) {
    handle = nullptr;
    std::string path;
    if (!mode || !hostPath(name, path))
        return Failed;
    // "s" marks a streaming open (sounds); a host file streams as it is.
    if (mode[0] == 's')
        ++mode;
    SDL_RWops* stream = openStream(path, mode);
    if (!stream)
        return Failed;
    handle = new fileHandleSTD(stream);
    return Ok;
}

FileSystem::Status STDFileSystem::doRead(const char* name, ByteBuffer& buffer, ErrorPolicy) {
    buffer.clear();
    std::string path;
    if (!hostPath(name, path))
        return Failed;
    SDL_RWops* stream = openStream(path, "rb");
    if (!stream)
        return Failed;
    const Sint64 size = SDL_RWsize(stream);
    bool complete = size >= 0 && size <= std::numeric_limits<uint32_t>::max();
    if (complete && size > 0) {
        try {
            buffer.resize(static_cast<size_t>(size));
            complete = SDL_RWread(stream, buffer.data(), 1, buffer.size()) == buffer.size();
        } catch (const std::bad_alloc&) {
            complete = false;
        }
    }
    SDL_RWclose(stream);
    if (!complete) {
        // A short read is a failed read: the caller never sees half a file.
        buffer.clear();
        return Failed;
    }
    return Ok;
}

bool STDFileSystem::doExists(const char* name) {
    std::string path;
    if (!hostPath(name, path))
        return false;
    SDL_RWops* stream = openStream(path, "rb");
    if (!stream)
        return false;
    SDL_RWclose(stream);
    return true;
}

FileSystem::Status STDFileSystem::doDeleteFile(const char* name) {
    std::string path;
    if (!hostPath(name, path))
        return Failed;
    return std::remove(path.c_str()) == -1 ? Failed : Ok;
}

FileSystem::Status STDFileSystem::doMakeDirectory(const char* name) {
    std::string path;
    if (!hostPath(name, path) || !dataFolderMoved(path).empty() || ::mkdir(path.c_str(), 0777) == -1)
        return Failed;
    // The new folder's entry is kept only once its parent is flushed; one
    // that cannot be is removed, so that a later call makes it anew.
    const std::string flushError = flushFolder(parentFolder(path));
    if (flushError.empty())
        return Ok;
    log::errorFormatted("can't keep the new folder %s: %s", path.c_str(), flushError.c_str());
    ::rmdir(path.c_str());
    return Failed;
}

FileSystem::Status STDFileSystem::doReplaceFile(const char* name, const void* data, size_t size, std::string& error) {
    std::string path;
    if (!hostPath(name, path))
        return Failed;
    // As any file of the data folder is kept: 0644, since the files this
    // writes are shared with nobody but need no secrecy either.
    const size_t nameStart = path.rfind('/') + 1;
    switch (writeAtomically(path.substr(0, nameStart), path.substr(nameStart),
                            {static_cast<const char*>(data), size}, 0644, &error)) {
    case WriteResult::Replaced: return Ok;
    // Every later read finds the new file: written, with a warning.
    case WriteResult::ReplacedNotFlushed: log::warning("%s", error.c_str()); return Ok;
    case WriteResult::Failed: break;
    }
    return Failed;
}

FileSystem::Status STDFileSystem::doDeleteDirectory(const char* name) {
    std::string path;
    if (!hostPath(name, path))
        return Failed;
    return ::rmdir(path.c_str()) == -1 ? Failed : Ok;
}

FileSystem::Status STDFileSystem::doRenameFile(const char* source, const char* destination) {
    std::string from;
    std::string to;
    if (!hostPath(source, from) || !hostPath(destination, to))
        return Failed;
    return std::rename(from.c_str(), to.c_str()) == -1 ? Failed : Ok;
}

}  // namespace engine::file
