#pragma once
// The file system over one folder of the host: a name is appended to the
// folder and handed to the host, files through SDL's read-write streams and
// folders through the POSIX calls.
#include <cstddef>
#include <string>

#include "engine/fs/file_system.h"

namespace engine::file {

class STDFileSystem : public FileSystem {
public:
    explicit STDFileSystem(bool readOnly);
    ~STDFileSystem() override;

    // The folder becomes the normalised text, with a final "/" unless it is empty.
    void setPath(const char* folder);
    const std::string& getPath() const { return _folder; }

    // The host path of a name: the folder followed directly by the name.
    std::string getFullPath(const char* name) const;
    // The same into a caller's buffer of bufferSize bytes. Returns false,
    // leaving the buffer empty, when the path does not fit.
    bool getFullPath(const char* name, char* buffer, size_t bufferSize) const;

protected:
    Status doOpen(const char* name, const char* mode, ErrorPolicy policy, fileHandle*& handle) override;
    Status doRead(const char* name, ByteBuffer& buffer, ErrorPolicy policy) override;
    bool doExists(const char* name) override;
    Status doDeleteFile(const char* name) override;
    Status doMakeDirectory(const char* name) override;
    Status doDeleteDirectory(const char* name) override;
    Status doRenameFile(const char* source, const char* destination) override;
    // Through the data folder's one replacement (replaced_file.h), flushed.
    Status doReplaceFile(const char* name, const void* data, size_t size, std::string& error) override;

private:
    // The host path, refused (false) when it exceeds 511 characters.
    bool hostPath(const char* name, std::string& path) const;

    std::string _folder;
};

}  // namespace engine::file
