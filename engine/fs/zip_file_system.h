#pragma once
// A read-only file system over the zip archives of its archive set.
#include <cstddef>

#include "engine/fs/file_system.h"
#include "engine/fs/zip_archives.h"

namespace engine::file {

class ZipFileSystem : public FileSystem {
public:
    ZipFileSystem();
    ~ZipFileSystem() override;

    // The caller's bytes, which must stay valid while the archive is added.
    bool add(const void* data, size_t size);
    // An archive file reached through the file API; the addition is logged.
    bool add(const char* fileName);
    // Takes the bytes over (the caller's buffer is left empty on success).
    bool add(ByteBuffer& bytes);
    // Closes every archive.
    void reset();

    ZipArchives& getArchives() { return _archives; }

protected:
    // Mode "s..." opens a streaming handle (stored entries only); any other
    // mode an inflating one. A missing entry is reported under the policy.
    Status doOpen(const char* name, const char* mode, ErrorPolicy policy, fileHandle*& handle) override;
    Status doRead(const char* name, ByteBuffer& buffer, ErrorPolicy policy) override;
    bool doExists(const char* name) override;
    Status doDeleteFile(const char* name) override;
    Status doMakeDirectory(const char* name) override;
    Status doDeleteDirectory(const char* name) override;
    Status doRenameFile(const char* source, const char* destination) override;

private:
    ZipArchives _archives;
};

}  // namespace engine::file
