#pragma once
// How sram's functions reach the accounting memory: the process's memory,
// and a hold of its lock around the image reads and writes a function makes
// itself. The hold is released explicitly, so that a failed release (an
// image that could not be stored, or one never accepted while a board is
// connected) becomes the script's Lua error instead of a log line.
#include <stdexcept>
#include <type_traits>

#include "board/memory/x_memory.h"
#include "board/memory/x_memory_lock.h"

namespace lua::sram {

inline board::XMemory& memory() { return board::XMemory::instance(); }

// Runs body(memory) under a hold with the commit flag given and returns its
// result.
template <class Body>
auto underLock(bool commit, Body&& body) {
    board::XMemoryLock hold(commit);
    if constexpr (std::is_void_v<decltype(body(memory()))>) {
        body(memory());
        if (!hold.unlock())
            throw std::runtime_error(memory().lastSaveError());
    } else {
        auto result = body(memory());
        if (!hold.unlock())
            throw std::runtime_error(memory().lastSaveError());
        return result;
    }
}

}  // namespace lua::sram
