#pragma once
// A layered file system: it answers for names (optionally only for names
// that begin with its prefix), may be read-only, and consults the file
// systems mounted on it, last mounted first, before itself.
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/fs/file_handle.h"

namespace engine::file {

class FileSystem {
public:
    enum Status {
        Failed = 0,
        Ok = 1,
    };

    explicit FileSystem(bool readOnly);
    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;
    // Mounted file systems are not owned: they are not destroyed here.
    virtual ~FileSystem();

    // When not empty, this file system itself answers only for names that
    // begin with the prefix, compared byte for byte (letter case matters).
    void setPrefix(const char* prefix);
    const std::string& getPrefix() const { return _prefix; }
    bool isReadOnly() const { return _readOnly; }

    // Appends to the mount list; a file system mounted twice is consulted twice.
    void mount(FileSystem* fileSystem);
    // Removes the first occurrence; nothing happens when it is not mounted.
    void unmount(FileSystem* fileSystem);

    // Each operation tries the mounted file systems, last mounted first, then
    // this one (prefix and read-only tests first). The name is passed on as
    // given: callers normalise it.
    Status open(const char* name, const char* mode, ErrorPolicy policy, fileHandle*& handle);
    Status read(const char* name, ByteBuffer& buffer, ErrorPolicy policy);
    bool exists(const char* name);
    Status deleteFile(const char* name);
    Status makeDirectory(const char* name);
    Status deleteDirectory(const char* name);
    Status renameFile(const char* source, const char* destination);
    // Replaces the file with the bytes whole (the old content or the new,
    // never a mix), flushed where the file system can. The first file
    // system that takes the write owns its result: `error` gets why it
    // failed, and stays empty when none took it.
    Status replaceFile(const char* name, const void* data, size_t size, std::string& error);

    // Normalises the name and asks this file system alone (no mounts, no prefix test).
    bool existsHere(const char* name);

    // True for modes that could change a file: any "w", "a" or "+".
    static bool isWritingMode(const char* mode);

protected:
    virtual Status doOpen(const char* name, const char* mode, ErrorPolicy policy, fileHandle*& handle) = 0;
    virtual Status doRead(const char* name, ByteBuffer& buffer, ErrorPolicy policy) = 0;
    // By default: whether the name opens for reading.
    virtual bool doExists(const char* name);
    virtual Status doDeleteFile(const char* name) = 0;
    virtual Status doMakeDirectory(const char* name) = 0;
    virtual Status doDeleteDirectory(const char* name) = 0;
    virtual Status doRenameFile(const char* source, const char* destination) = 0;
    // By default: a new temporary file beside it (named as
    // temporary_files.h says), written and renamed over the file. Failed
    // with `error` empty when the write was not taken (no temporary made).
    virtual Status doReplaceFile(const char* name, const void* data, size_t size, std::string& error);

private:
    bool answersFor(const char* name) const;

    std::string _prefix;
    bool _readOnly;
    std::vector<FileSystem*> _mounted;
};

}  // namespace engine::file
