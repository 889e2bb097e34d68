#pragma once
// A memory of its own for each case, on clocks the case steps by hand, and
// a fresh "saves" folder when it needs files.
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>

#include "base/params_settings.h"
#include "board/memory/memory_board.h"
#include "board/memory/memory_layout.h"
#include "board/memory/x_memory.h"

namespace memory_test {

// Shared with the memory through its clock functions.
struct ManualClock {
    uint32_t tick = 1000;
    int64_t unix = 1700000000;  // 2023-11-14
    board::MemoryClock clock() {
        return {[this] { return tick; }, [this] { return unix; }};
    }
    void advance(uint32_t seconds) {
        tick += seconds * 1000;
        unix += seconds;
    }
};

// A temporary folder, removed afterwards; `base` defaults to a memory file
// system where flushing costs nothing.
class TempFolder {
public:
    explicit TempFolder(const std::string& base = "/dev/shm") {
        std::string pattern = (std::filesystem::is_directory(base) ? base : "/tmp") + "/memory-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        _path = pattern + "/";
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& path() const { return _path; }

private:
    std::string _path;
};

inline const base::SlotFileParams& slotParams() { return base::defaultSlotFileParams(); }

// Region-relative reads and writes of a memory's image (the caller makes sure
// no other thread holds the lock).
inline uint32_t u32(board::XMemory& m, const board::layout::Region& r, size_t at) {
    return board::layout::get<uint32_t>(m.image(), r.at(at));
}
inline uint16_t u16(board::XMemory& m, const board::layout::Region& r, size_t at) {
    return board::layout::get<uint16_t>(m.image(), r.at(at));
}
inline void setU32(board::XMemory& m, const board::layout::Region& r, size_t at, uint32_t v) {
    board::layout::put<uint32_t>(m.image(), r.at(at), v);
}
inline void setU16(board::XMemory& m, const board::layout::Region& r, size_t at, uint16_t v) {
    board::layout::put<uint16_t>(m.image(), r.at(at), v);
}
// A figure of the admin block and the owner block.
inline uint32_t admin(board::XMemory& m, size_t at) {
    return u32(m, board::layout::kCredit, board::layout::credit::kAdminBlock + at);
}
inline uint32_t owner(board::XMemory& m, size_t at) {
    return u32(m, board::layout::kCredit, board::layout::credit::kOwnerBlock + at);
}

// The whole content of a file ("" when it cannot be read).
inline std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// A file-mode memory over a saves folder of its own; `restart` is the next
// start of the process on the same folder.
struct FileMemory {
    TempFolder folder;
    ManualClock clocks;
    std::unique_ptr<board::XMemory> memory;
    FileMemory() { restart(); }
    void restart() {
        memory = std::make_unique<board::XMemory>(clocks.clock());
        memory->openStorage(folder.path(), slotParams());
    }
    std::string imagePath() const { return folder.path() + "accounting.img"; }
    board::XMemory* operator->() { return memory.get(); }
    board::XMemory& operator*() { return *memory; }
};

// A memory accepted as after a first start, in process memory only.
struct FreshMemory {
    ManualClock clocks;
    std::unique_ptr<board::XMemory> memory;
    FreshMemory() : memory(std::make_unique<board::XMemory>(clocks.clock())) { memory->checkImage(); }
    board::XMemory& operator*() { return *memory; }
    board::XMemory* operator->() { return memory.get(); }
};

}  // namespace memory_test

namespace memory_test {

// A memory that starts from another's image, as a restart or a board load does.
inline std::unique_ptr<board::XMemory> restartFrom(board::XMemory& previous, ManualClock& clocks) {
    auto next = std::make_unique<board::XMemory>(clocks.clock());
    std::memcpy(next->image(), previous.image(), board::layout::kImageSize);
    return next;
}

// Stores a region's checksum over its current bytes, so that a case can
// change a region and still have it pass the load check.
void resum(board::XMemory& m, const board::layout::Region& region);

// A board that counts the images handed to it and keeps the last one.
class CountingBoard : public board::XMemoryBoard {
public:
    void memEncrypt(board::XMemory& memory) override {
        ++handOvers;
        last.assign(memory.image(), memory.image() + board::layout::kImageSize);
        memory.releaseHandOver();
    }
    int handOvers = 0;
    std::vector<uint8_t> last;
};

}  // namespace memory_test
