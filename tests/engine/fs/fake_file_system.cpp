/*
 * Keeps each file as a string in a map and logs every do-operation before working out its result,
 * so a test can check both what was asked and what was stored. A mode with a 'w' gives a handle
 * that collects bytes privately and puts them into the map only on release; any other mode gives a
 * memory handle over the stored string. Both kinds are counted in openHandles when opened and
 * counted out when released. The handles keep a reference to their file system, so it must outlive
 * them.
 */
#include "fake_file_system.h"

#include <algorithm>
#include <cstring>

#include "engine/fs/memory_file_handle.h"

namespace fstest {
namespace {

using engine::file::fileHandle;

// Collects written bytes and stores them in the file system when released.
class FakeWriteHandle : public fileHandle {
public:
    FakeWriteHandle(FakeFileSystem& owner, std::string name) : _owner(owner), _name(std::move(name)) {}

    bool release() override {
        // Read before the object deletes itself, because no member may be used after that. The
        // bytes are stored even when failClose makes the result false, so the caller is left with
        // a file to clean up.
        const bool ok = !_owner.failClose;
        _owner.files[_name] = _bytes;
        --_owner.openHandles;
        delete this;
        return ok;
    }
    uint32_t read(void*, uint32_t) override { return 0; }
    uint32_t write(const void* source, uint32_t size) override {
        // The limit holds for each call: with writeLimit 3, a write of 9 bytes stores 3 and
        // returns 3.
        const size_t count = std::min<size_t>(size, _owner.writeLimit);
        _bytes.append(static_cast<const char*>(source), count);
        return static_cast<uint32_t>(count);
    }
    uint32_t getSize() override { return static_cast<uint32_t>(_bytes.size()); }
    int32_t seek(uint32_t, int) override { return -1; }
    uint32_t tell() override { return static_cast<uint32_t>(_bytes.size()); }

protected:
    ~FakeWriteHandle() override = default;

private:
    FakeFileSystem& _owner;
    std::string _name;
    std::string _bytes;
};

// Counts itself out of the owner's open handles when released.
class FakeReadHandle : public engine::file::FileHandleMemory {
public:
    FakeReadHandle(FakeFileSystem& owner, const std::string& bytes)
        : FileHandleMemory(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size())),
          _owner(owner) {}
    bool release() override {
        // Counted out first, so that no member is touched after the base class has released the
        // handle.
        --_owner.openHandles;
        return FileHandleMemory::release();
    }

protected:
    ~FakeReadHandle() override = default;

private:
    FakeFileSystem& _owner;
};

// A null mode and a negative policy are left out, giving "read a 0" or "delete a". Renaming passes
// the destination in place of the mode, which gives "rename a b".
std::string describe(const char* operation, const char* name, const char* mode, int policy) {
    std::string text = std::string(operation) + " " + name;
    if (mode)
        text += std::string(" ") + mode;
    if (policy >= 0)
        text += " " + std::to_string(policy);
    return text;
}

}  // namespace

FakeFileSystem::~FakeFileSystem() = default;

FakeFileSystem::Status FakeFileSystem::doOpen(const char* name, const char* mode, engine::ErrorPolicy policy,
                                              fileHandle*& handle) {
    calls.push_back(describe("open", name, mode, policy));
    // The old contents stay readable in the map until the write handle is released and replaces
    // them.
    if (std::strchr(mode, 'w')) {
        handle = new FakeWriteHandle(*this, name);
        ++openHandles;
        return Ok;
    }
    auto found = files.find(name);
    if (found == files.end())
        return Failed;
    handle = new FakeReadHandle(*this, found->second);
    ++openHandles;
    return Ok;
}

FakeFileSystem::Status FakeFileSystem::doRead(const char* name, engine::file::ByteBuffer& buffer,
                                              engine::ErrorPolicy policy) {
    calls.push_back(describe("read", name, nullptr, policy));
    auto found = files.find(name);
    if (found == files.end())
        return Failed;
    buffer.assign(found->second.begin(), found->second.end());
    return Ok;
}

FakeFileSystem::Status FakeFileSystem::doDeleteFile(const char* name) {
    calls.push_back(describe("delete", name, nullptr, -1));
    // The map's erase returns how many entries it removed, so a name that is not there gives 0 and
    // therefore Failed.
    return files.erase(name) ? Ok : Failed;
}

FakeFileSystem::Status FakeFileSystem::doMakeDirectory(const char* name) {
    calls.push_back(describe("mkdir", name, nullptr, -1));
    return Ok;
}

FakeFileSystem::Status FakeFileSystem::doDeleteDirectory(const char* name) {
    calls.push_back(describe("rmdir", name, nullptr, -1));
    return Ok;
}

FakeFileSystem::Status FakeFileSystem::doRenameFile(const char* source, const char* destination) {
    calls.push_back(describe("rename", source, destination, -1));
    auto found = files.find(source);
    if (found == files.end())
        return Failed;
    files[destination] = found->second;
    files.erase(source);
    return Ok;
}

}  // namespace fstest
