#pragma once
// The scoped hold of the accounting memory's lock. A committing hold's
// outermost release checksums the image and hands it over (XMemory::unlock).
#include <cstdint>

namespace board {

class XMemory;

class XMemoryLock {
public:
    // Locks at once unless `defer`. The process-wide memory unless another is given.
    explicit XMemoryLock(bool commit, bool defer = false);
    XMemoryLock(XMemory& memory, bool commit, bool defer = false);
    // Releases with the stored commit flag when it owns the lock. A failing
    // release ("mem !init") is logged, never thrown: a destructor must not
    // end the process.
    ~XMemoryLock();
    XMemoryLock(const XMemoryLock&) = delete;
    XMemoryLock& operator=(const XMemoryLock&) = delete;

    // Blocks until the lock is held (std::system_error when the mutex fails).
    void lock();
    // True when it owns the lock afterwards; never blocks.
    bool try_lock();
    // Releases with `commit` when owning; the release's failure is thrown.
    // Returns false when the committed image could not be stored (and the
    // image is back at its last stored state).
    bool unlock(bool commit);
    // Releases with the stored commit flag; as unlock(commit).
    bool unlock();

    bool owns() const { return _owns; }

private:
    XMemory& _memory;
    bool _commit;
    bool _owns = false;
};

}  // namespace board
