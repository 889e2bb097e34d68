#pragma once
// One registry key per bound class and table: the address of a static
// record, the same in every Lua state of the process. The record says what
// a script cannot change: the table it extends (the class or const table of
// the class's parent, set when the class is built as an extension) and
// whether its table has a down-cast list.
#include <atomic>
#include <type_traits>

namespace LuaIntf {

struct TableKey {
    std::atomic<const TableKey*> parent{nullptr};
    std::atomic<bool> downcasts{false};
};

template <class T>
struct ClassKey {
    static inline TableKey classKey;
    static inline TableKey constKey;
    static inline TableKey staticKey;
};

template <class T>
using BareType = std::remove_cv_t<std::remove_reference_t<T>>;

template <class T>
void* classKeyOf() { return &ClassKey<BareType<T>>::classKey; }
template <class T>
void* constKeyOf() { return &ClassKey<BareType<T>>::constKey; }
template <class T>
void* staticKeyOf() { return &ClassKey<BareType<T>>::staticKey; }

inline const TableKey* tableKey(const void* key) { return static_cast<const TableKey*>(key); }

// A class table says whether it has a down-cast list through its key.
inline bool hasDowncasts(const void* key) { return tableKey(key)->downcasts.load(std::memory_order_relaxed); }
inline void markDowncasts(void* key) { static_cast<TableKey*>(key)->downcasts.store(true, std::memory_order_relaxed); }

// Whether the table under `key` is the one under `wanted` or extends it,
// along the parents the classes were built with.
inline bool isOrExtends(const void* key, const void* wanted) {
    const TableKey* at = tableKey(key);
    for (int depth = 0; at && depth < 64; ++depth) {
        if (at == wanted)
            return true;
        at = at->parent.load(std::memory_order_relaxed);
    }
    return false;
}

}  // namespace LuaIntf
