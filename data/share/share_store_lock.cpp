#include "data/share/share_store_lock.h"

namespace vek {

std::recursive_mutex& shareStoreLock() {
    // Never destroyed: a container released by a thread that outlives the
    // statics (a script thread left to end by itself) still finds it.
    static std::recursive_mutex* const lock = new std::recursive_mutex();
    return *lock;
}

}  // namespace vek
