#pragma once
// One registry key per bound class and table: the address of a static byte,
// the same in every Lua state of the process. The byte itself is the
// class's down-cast flag: 1 once its table has a down-cast list.
#include <type_traits>

namespace LuaIntf {

template <class T>
struct ClassKey {
    static inline char classKey = 0;
    static inline char constKey = 0;
    static inline char staticKey = 0;
};

template <class T>
using BareType = std::remove_cv_t<std::remove_reference_t<T>>;

template <class T>
void* classKeyOf() { return &ClassKey<BareType<T>>::classKey; }
template <class T>
void* constKeyOf() { return &ClassKey<BareType<T>>::constKey; }
template <class T>
void* staticKeyOf() { return &ClassKey<BareType<T>>::staticKey; }

// A class table says whether it has a down-cast list through its key byte.
inline bool hasDowncasts(const void* key) { return *static_cast<const char*>(key) != 0; }
inline void markDowncasts(void* key) { *static_cast<char*>(key) = 1; }

}  // namespace LuaIntf
