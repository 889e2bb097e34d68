#pragma once
// How sram's functions reach the accounting memory: the process's memory,
// and a hold of its lock around the image reads and writes a function makes
// itself. A change's hold is released explicitly, so that a failed release
// (an image that could not be stored, or one never accepted while a board is
// connected) becomes the script's Lua error instead of a log line. A query
// answers from memory: the hand-over its committing hold makes when one is
// due is the memory's own, and so is its failure (logged, and the memory's
// error 1 until a save works), never the script's.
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

// The hand-over a committing hold makes on release when one is due; a
// refused save is the memory's own error.
inline void handOverIfDue() {
    board::XMemoryLock hold(true);
    hold.unlock();
}

// A query under a committing hold: the hand-over that is due goes first, so
// that the answer (getErrorState's above all) shows what it left, then
// body(memory) reads under a plain hold.
template <class Body>
auto answerUnderLock(Body&& body) {
    handOverIfDue();
    board::XMemoryLock hold(false);
    return body(memory());
}

// A change whose refusal the memory reports itself (clearErrorState): a
// save that is refused leaves the image as the file holds it, and the
// memory's error says why.
template <class Body>
void changeReportedByMemory(Body&& body) {
    board::XMemoryLock hold(true);
    body(memory());
    hold.unlock();
}

}  // namespace lua::sram
