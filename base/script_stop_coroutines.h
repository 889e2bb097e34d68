#pragma once
// Which coroutine of a watched state runs now, for the stop's arm
// (base/script_stop_watched.h): the coroutine library's resume, wrap and
// close of a watched state are replaced by functions that name the
// coroutine they run in the state's entry while it runs, and arm it and
// then the coroutine that resumed it when a stop is pending. Each calls
// the library's own function for the work (the same results, errors and
// error positions, one C call as before), and only the library resumes.
// resumesCoroutine (base/script_stop.h) knows them.
#include <lua.hpp>

namespace base::script_stop {

struct Watched;

// Replaces the functions in the state's loaded coroutine library, if it
// has one. The caller has the state's entry ready.
void trackCoroutines(lua_State* L, Watched& entry);

}  // namespace base::script_stop
