#pragma once
// The Lua binding kit in one include: references, exceptions, functions,
// objects, modules and classes, and the protected calls into Lua.
#include "lua/kit/class_key.h"
#include "lua/kit/cpp_function.h"
#include "lua/kit/cpp_functor.h"
#include "lua/kit/cpp_object.h"
#include "lua/kit/lua_binding.h"
#include "lua/kit/lua_exception.h"
#include "lua/kit/lua_ref.h"
#include "lua/kit/lua_state_holder.h"
#include "lua/kit/object_access.h"
#include "lua/kit/protected_call.h"
#include "lua/kit/script_call.h"
#include "lua/kit/stack_value.h"
#include "lua/kit/traceback.h"
