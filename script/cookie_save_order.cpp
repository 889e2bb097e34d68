/*
 * Orders two stores by sealed count, falling back to modification time.
 */
#include "script/cookie_save_order.h"

namespace script {

bool laterSave(const StoreSave& a, const StoreSave& b) {
    if (!a.there)
        return false;
    if (!b.there)
        return true;
    // Equal nonzero counts also fall through to the times.
    if (a.count != 0 && b.count != 0 && a.count != b.count)
        return a.count > b.count;
    const timespec& x = a.written;
    const timespec& y = b.written;
    return x.tv_sec > y.tv_sec || (x.tv_sec == y.tv_sec && x.tv_nsec > y.tv_nsec);
}

}  // namespace script
