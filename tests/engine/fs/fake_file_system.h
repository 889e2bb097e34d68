#pragma once
// A file system in memory that records what it is asked, for tests of the
// lookup rules and of the file API's handling of failing files.
#include <map>
#include <string>
#include <vector>

#include "engine/fs/file_system.h"

namespace fstest {

class FakeFileSystem : public engine::file::FileSystem {
public:
    explicit FakeFileSystem(bool readOnly = false, std::string tag = "") : FileSystem(readOnly), tag(std::move(tag)) {}
    ~FakeFileSystem() override;

    // Contents by name; written files land here when their handle is released.
    std::map<std::string, std::string> files;
    // Every virtual operation that ran, as "operation name [mode] policy".
    std::vector<std::string> calls;
    std::string tag;

    // Handles opened for writing accept at most this many bytes per write.
    size_t writeLimit = static_cast<size_t>(-1);
    // Handles opened for writing report a failed close.
    bool failClose = false;
    // Handles not yet released.
    int openHandles = 0;

protected:
    Status doOpen(const char* name, const char* mode, engine::ErrorPolicy policy,
                  engine::file::fileHandle*& handle) override;
    Status doRead(const char* name, engine::file::ByteBuffer& buffer, engine::ErrorPolicy policy) override;
    Status doDeleteFile(const char* name) override;
    Status doMakeDirectory(const char* name) override;
    Status doDeleteDirectory(const char* name) override;
    Status doRenameFile(const char* source, const char* destination) override;
};

}  // namespace fstest
