#pragma once
// The process-wide registry of resource element types: element name to the
// creator of its resource kind. A sorted array searched by bisection, as it
// is looked up once per element of every description. Filled at engine
// start-up and emptied at release; it must not change while a description
// is read.
#include <cstddef>

#include "engine/res/resource_build_context.h"

namespace engine::resource_types {

// Longest element name an entry can hold.
inline constexpr size_t kMaxTypeName = 15;

// False (and logged) for a null creator or an empty or too long name; an
// existing name keeps its first creator (true, nothing changes).
bool add(ResourceCreator creator, const char* typeName);
void remove(const char* typeName);
// The creator of exactly that (case-sensitive) name, or null.
ResourceCreator find(const char* typeName);
size_t count();

}  // namespace engine::resource_types
