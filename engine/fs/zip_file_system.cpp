/*
 * Serves file system calls from a set of zip archives. Opening first copies the entry's location
 * out of the set, then builds a handle that reads on its own, while whole-file reads and existence
 * checks go straight to the set. Calls that would delete, rename or create something on disk fail.
 */
#include "engine/fs/zip_file_system.h"

#include <string>

#include "engine/core/log.h"
#include "engine/fs/zip_file_handles.h"

namespace engine::file {

ZipFileSystem::ZipFileSystem() : FileSystem(true) {}

ZipFileSystem::~ZipFileSystem() { _archives.reset(); }

bool ZipFileSystem::add(const void* data, size_t size) { return _archives.add(data, size); }

bool ZipFileSystem::add(const char* fileName) {
    // A null name is logged as empty text, since std::string cannot be built from null; the
    // archive set then refuses it.
    log::messageLine(std::string("ZipFileSystem::add ") + (fileName ? fileName : ""));
    return _archives.add(fileName);
}

bool ZipFileSystem::add(ByteBuffer& bytes) { return _archives.add(bytes); }

void ZipFileSystem::reset() { _archives.reset(); }

FileSystem::Status ZipFileSystem::doOpen(const char* name, const char* mode, ErrorPolicy policy, fileHandle*& handle) {
    handle = nullptr;
    const bool streaming = mode && mode[0] == 's';
    ZipEntryLocation location;
    const bool found = streaming ? _archives.locateStored(name, location) : _archives.locate(name, location);
    if (!found) {
        // An entry that is there but cannot be streamed (compressed,
        // encrypted or damaged) is a different failure from a missing one.
        if (streaming && _archives.exists(name))
            handleErrorPolicy(policy, "can't stream zip file entry: %s", name);
        else
            handleErrorPolicy(policy, "can't find zip file entry: %s", name);
        return Failed;
    }
    if (streaming)
        handle = fileHandleZipStreaming::open(location);
    else
        handle = fileHandleZip::open(location);
    // A located entry can still fail here, because the handle opens the archive anew.
    if (!handle) {
        handleErrorPolicy(policy, "can't open zip file entry: %s", name);
        return Failed;
    }
    return Ok;
}

// The policy is not consulted: a failure shows only in the status and the emptied buffer.
FileSystem::Status ZipFileSystem::doRead(const char* name, ByteBuffer& buffer, ErrorPolicy) {
    return _archives.read(name, buffer) ? Ok : Failed;
}

bool ZipFileSystem::doExists(const char* name) { return _archives.exists(name); }

FileSystem::Status ZipFileSystem::doDeleteFile(const char*) { return Failed; }

FileSystem::Status ZipFileSystem::doMakeDirectory(const char*) { return Failed; }

FileSystem::Status ZipFileSystem::doDeleteDirectory(const char*) { return Failed; }

FileSystem::Status ZipFileSystem::doRenameFile(const char*, const char*) { return Failed; }

}  // namespace engine::file
