#pragma once
// The walks that pairs runs over shared containers. Each iterator holds its
// container, so that the container outlives a walk still under way, and
// remembers where it stands by the last key (maps) or the next element
// number (vectors and queues), never by a position that a push or an erase
// could invalidate. Every step takes the store lock on its own: between two
// steps other threads, or the walking script, may change the container, and
// the walk goes on from the key after the last one returned, or from the
// next element number.
#include <lua.hpp>

#include <memory>

#include "data/share/share_struct_map.h"
#include "data/share/share_struct_sequence.h"

namespace lua::share {

// Each pushes the iterator as a callable: every call yields the next key
// (or element number from 1) and its value, and nothing after the last.
void pushMapIterator(lua_State* L, std::shared_ptr<vek::ShareStructMap> map);
void pushVectorIterator(lua_State* L, std::shared_ptr<vek::ShareStructVector> vector);
void pushQueueIterator(lua_State* L, std::shared_ptr<vek::ShareStructQueue> queue);

}  // namespace lua::share
