/*
 * Resolves each file operation through a stack of layers. An operation rejects null names, offers
 * the call to the mounted file systems, and then falls back to this layer's own hook if the prefix
 * and, for changes, the read-only flag allow it. Mounted systems run the same public methods, so
 * the walk recurses through their mounts and tests too. A layer that fails passes the call on,
 * except in replaceFile, where a non-empty error ends the search. The default existence and
 * replacement hooks are built from the other hooks.
 */
#include "engine/fs/file_system.h"

#include <algorithm>
#include <cstring>

#include "engine/fs/file_name.h"
#include "engine/fs/temporary_files.h"

namespace engine::file {

FileSystem::FileSystem(bool readOnly) : _readOnly(readOnly) {}

FileSystem::~FileSystem() = default;

void FileSystem::setPrefix(const char* prefix) { _prefix = prefix ? prefix : ""; }

void FileSystem::mount(FileSystem* fileSystem) {
    if (fileSystem)
        _mounted.push_back(fileSystem);
}

void FileSystem::unmount(FileSystem* fileSystem) {
    auto found = std::find(_mounted.begin(), _mounted.end(), fileSystem);
    if (found != _mounted.end())
        _mounted.erase(found);
}

bool FileSystem::isWritingMode(const char* mode) {
    for (const char* c = mode; *c; ++c) {
        switch (*c) {
        case 'w': case 'W': case 'a': case 'A': case '+': return true;
        default: break;
        }
    }
    return false;
}

bool FileSystem::answersFor(const char* name) const {
    // An empty prefix compares zero characters and so matches every name; a name shorter than the
    // prefix fails at its terminator.
    return std::strncmp(name, _prefix.c_str(), _prefix.size()) == 0;
}

// The mount list is walked by index so that a mounted file system that
// (wrongly) changes the list during a lookup cannot invalidate an iterator.
FileSystem::Status FileSystem::open(const char* name, const char* mode, ErrorPolicy policy, fileHandle*& handle) {
    handle = nullptr;
    if (!name || !mode)
        return Failed;
    for (size_t i = _mounted.size(); i-- > 0;) {
        // The bound is tested again because the list may have shrunk during an earlier call.
        if (i < _mounted.size() && _mounted[i]->open(name, mode, policy, handle) == Ok)
            return Ok;
    }
    // Tested only after the mounts, so a read-only layer still opens files for writing through a
    // writable one mounted on it.
    if (!answersFor(name) || (_readOnly && isWritingMode(mode)))
        return Failed;
    // Drops whatever a failed mount may have left in the handle.
    handle = nullptr;
    if (doOpen(name, mode, policy, handle) == Ok && handle)
        return Ok;
    handle = nullptr;
    return Failed;
}

FileSystem::Status FileSystem::read(const char* name, ByteBuffer& buffer, ErrorPolicy policy) {
    if (!name)
        return Failed;
    for (size_t i = _mounted.size(); i-- > 0;) {
        if (i < _mounted.size() && _mounted[i]->read(name, buffer, policy) == Ok)
            return Ok;
    }
    if (!answersFor(name))
        return Failed;
    return doRead(name, buffer, policy);
}

bool FileSystem::exists(const char* name) {
    if (!name)
        return false;
    for (size_t i = _mounted.size(); i-- > 0;) {
        if (i < _mounted.size() && _mounted[i]->exists(name))
            return true;
    }
    return answersFor(name) && doExists(name);
}

FileSystem::Status FileSystem::deleteFile(const char* name) {
    if (!name)
        return Failed;
    for (size_t i = _mounted.size(); i-- > 0;) {
        if (i < _mounted.size() && _mounted[i]->deleteFile(name) == Ok)
            return Ok;
    }
    if (!answersFor(name) || _readOnly)
        return Failed;
    // Reached only when no mount deleted the file; one call removes it from a single layer, so a
    // copy in a lower layer can show through afterwards.
    return doDeleteFile(name);
}

FileSystem::Status FileSystem::makeDirectory(const char* name) {
    if (!name)
        return Failed;
    for (size_t i = _mounted.size(); i-- > 0;) {
        if (i < _mounted.size() && _mounted[i]->makeDirectory(name) == Ok)
            return Ok;
    }
    if (!answersFor(name) || _readOnly)
        return Failed;
    return doMakeDirectory(name);
}

FileSystem::Status FileSystem::deleteDirectory(const char* name) {
    if (!name)
        return Failed;
    for (size_t i = _mounted.size(); i-- > 0;) {
        if (i < _mounted.size() && _mounted[i]->deleteDirectory(name) == Ok)
            return Ok;
    }
    if (!answersFor(name) || _readOnly)
        return Failed;
    return doDeleteDirectory(name);
}

FileSystem::Status FileSystem::renameFile(const char* source, const char* destination) {
    if (!source || !destination)
        return Failed;
    for (size_t i = _mounted.size(); i-- > 0;) {
        if (i < _mounted.size() && _mounted[i]->renameFile(source, destination) == Ok)
            return Ok;
    }
    // Only the source decides whether this file system answers.
    if (!answersFor(source) || _readOnly)
        return Failed;
    // Both names go to the same layer: a rename never moves a file from one layer to another.
    return doRenameFile(source, destination);
}

FileSystem::Status FileSystem::replaceFile(const char* name, const void* data, size_t size, std::string& error) {
    error.clear();
    if (!name || (size > 0 && !data))
        return Failed;
    // The first file system that takes the write (makes its temporary file)
    // owns its result; the others are not tried after it.
    for (size_t i = _mounted.size(); i-- > 0;) {
        if (i < _mounted.size() && _mounted[i]->replaceFile(name, data, size, error) == Ok)
            return Ok;
        // An empty error means that the mount did not take the write, so the next may; any text
        // means that it did and failed.
        if (!error.empty())
            return Failed;
    }
    if (!answersFor(name) || _readOnly)
        return Failed;
    return doReplaceFile(name, data, size, error);
}

FileSystem::Status FileSystem::doReplaceFile(const char* name, const void* data, size_t size, std::string& error) {
    // Created exclusively, so that two writes of one file never share a temporary.
    const std::string file(name);
    // Without a slash, rfind gives npos and adding 1 wraps to 0, so the whole name is the file
    // part. For "saves/a.dat" it is 6, which keeps the temporary in "saves/".
    const size_t nameStart = file.rfind('/') + 1;
    const std::string temporary = file.substr(0, nameStart) + randomTemporaryName(file.substr(nameStart));
    fileHandle* handle = nullptr;
    if (doOpen(temporary.c_str(), "wbx", Silent, handle) != Ok || !handle)
        return Failed;  // not taken: the next file system may
    bool written = true;
    for (auto* bytes = static_cast<const uint8_t*>(data); written && size > 0;) {
        // A handle counts in 32 bits, so larger data goes out in blocks of at most 1 GiB: 2.5 GiB
        // takes three writes. Empty data skips the loop and still gives an empty file.
        const uint32_t block = static_cast<uint32_t>(std::min<size_t>(size, uint32_t{1} << 30));
        written = handle->write(bytes, block) == block;
        bytes += block;
        size -= block;
    }
    // Release stands first so that the handle is closed even after a failed write; its own failure
    // also stops the rename.
    written = handle->release() && written;
    if (!written || doRenameFile(temporary.c_str(), name) != Ok) {
        doDeleteFile(temporary.c_str());
        // Setting the error marks the write as taken, which keeps replaceFile in the layers above
        // from trying another file system.
        error = "can't write file: " + file;
        return Failed;
    }
    return Ok;
}

bool FileSystem::existsHere(const char* name) {
    std::string normalized;
    if (!normalizeName(name, normalized))
        return false;
    return doExists(normalized.c_str());
}

bool FileSystem::doExists(const char* name) {
    fileHandle* handle = nullptr;
    if (doOpen(name, "rb", Silent, handle) != Ok || !handle)
        return false;
    handle->release();
    return true;
}

}  // namespace engine::file
