/*
 * Takes the memory's mutex for a scope and gives it back through XMemory::unlock, with _owns
 * telling the destructor whether a release is still due.
 */
#include "board/memory/x_memory_lock.h"

#include <exception>

#include "base/logging.h"
#include "board/memory/x_memory.h"

namespace board {

XMemoryLock::XMemoryLock(bool commit, bool defer) : XMemoryLock(XMemory::instance(), commit, defer) {}

XMemoryLock::XMemoryLock(XMemory& memory, bool commit, bool defer) : _memory(memory), _commit(commit) {
    if (!defer)
        lock();
}

XMemoryLock::~XMemoryLock() {
    if (!_owns)
        return;
    try {
        // The result is dropped here, so code that must know whether the image was stored calls
        // unlock() itself.
        unlock(_commit);
    } catch (const std::exception& e) {
        base::logging::logFormattedError("memory release: %s", e.what());
    }
}

void XMemoryLock::lock() {
    _memory.lockMutex();
    _owns = true;
}

bool XMemoryLock::try_lock() {
    // A second take would need a second release.
    if (_owns)
        return true;
    _owns = _memory.tryLockMutex();
    return _owns;
}

bool XMemoryLock::unlock(bool commit) {
    if (!_owns)
        return true;
    // The hold is gone whether or not the release reports a failure.
    _owns = false;
    return _memory.unlock(commit);
}

bool XMemoryLock::unlock() { return unlock(_commit); }

}  // namespace board
