// The host's core Lua API entering every script world through the core API
// steps: oxy with oxy.clipboard, oxy.sdl and oxy.utils, then the additions
// to string and math, the operator's stop check and os.exit as the host's
// stop, print and io's standard output in the log's order, load of text
// only and the debug library without its writes into native state; and the
// main world's oxy.thread and oxy.DebugVar.
#include "lua/core/core_bindings.h"

#include <lua.hpp>

#include "lua/core/debug_guards_lua.h"
#include "lua/core/debug_var_lua.h"
#include "lua/core/main_thread_only.h"
#include "lua/core/oxy_lua.h"
#include "lua/core/print_lua.h"
#include "lua/core/script_exit_lua.h"
#include "lua/core/script_stop_lua.h"
#include "lua/core/sdl_lua.h"
#include "lua/core/string_math_lua.h"
#include "lua/core/text_chunks_lua.h"
#include "lua/core/thread_lua.h"
#include "lua/core/utils_lua.h"
#include "lua/kit/lua_ref.h"
#include "lua/world/bind_module.h"
#include "lua/world/lua_context.h"

namespace lua::core {
namespace {

void installOxyModules(luaUnit::LuaContext& context) {
    lua_State* L = context.state();
    const int top = lua_gettop(L);
    const bool mainThreadWorld = makingMainThreadWorld();
    const LuaIntf::LuaRef oxy = luaUnit::bindModule(LuaIntf::LuaRef::globals(L), "oxy");
    installOxyCore(context, oxy, mainThreadWorld);
    installOxyClipboard(oxy, mainThreadWorld);
    installOxySdl(context, oxy, mainThreadWorld);
    installOxyUtils(context, oxy);
    lua_settop(L, top);
}

}  // namespace

void registerCoreBindings(luaUnit::LuaClassRegistry& registry) {
    using luaUnit::CoreApiStep;
    registry.addCoreApi(CoreApiStep::OxyModules, "oxy", &installOxyModules);
    registry.addCoreApi(CoreApiStep::StringAndMath, "string and math", &installStringAndMath);
    registry.addCoreApi(CoreApiStep::StopCheck, "stop check", &installStopCheck);
    registry.addCoreApi(CoreApiStep::StopCheck, "os.exit", &installScriptExit);
    registry.addCoreApi(CoreApiStep::Print, "print", &installPrint);
    registry.addCoreApi(CoreApiStep::Guards, "text chunks", &installTextChunks);
    registry.addCoreApi(CoreApiStep::Guards, "debug guards", &installDebugGuards);
    registry.addClass<LuaThreadModuleClass>("LuaThreadModule", "", luaUnit::kMainWorldMask);
    registry.addClass<LuaDebugVarClass>("DebugVar", "", luaUnit::kMainWorldMask);
}

}  // namespace lua::core
