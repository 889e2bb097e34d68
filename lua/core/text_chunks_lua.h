#pragma once
// load, loadfile, dofile and string.dump in a script world: Lua's, but for
// binary chunks, which load only when string.dump gave them in this run
// (base/chunk_loaders.h, base/sealed_chunks.h). Lua does not check a
// precompiled chunk: damaged bytes run as they are and corrupt the heap.
namespace luaUnit {
class LuaContext;
}

namespace lua::core {

void installTextChunks(luaUnit::LuaContext& context);

}  // namespace lua::core
