/*
 * Throws the failure text as LuaException, after callScript has restored the stack.
 */
#include "lua/kit/script_call.h"

namespace LuaIntf {

void throwScriptError(const std::string& text) { throw LuaException(text); }

}  // namespace LuaIntf
