#pragma once
// What a script thread writes of its script's failures, in the program's
// log form: one entry for a failure (the script, Lua's error with its place,
// the traceback, when the script runs again); the same error at the next
// runs is counted, not written again in full, and told in one line (the
// count and the error) once a quiet spell has passed since the last line,
// and when another error takes its place or the script runs no more. A script that fails at every run thus
// writes its error once and then a line a minute. Used on the thread's own
// thread only.
#include <chrono>
#include <cstdint>
#include <string>

#include "base/repeat_limiter.h"
#include "lua/world/lua_context.h"

namespace lua::threads {

class ThreadFailureLog {
public:
    // `retryPause`: how long after a failure the script runs again, as its
    // entries say; `quiet`: the spell between two lines of one error.
    ThreadFailureLog(std::string path, std::chrono::milliseconds retryPause, std::chrono::milliseconds quiet);

    // A failed run; `again`: whether the script runs again after the pause.
    void failed(const luaUnit::ScriptFailure& failure, bool again);
    // The script runs no more: the failures still counted are told.
    void ended();

private:
    void tellHeld(unsigned count, bool again) const;

    std::string _path;
    std::string _pauseText;
    std::string _lastError;
    base::RepeatLimiter _repeats;
};

}  // namespace lua::threads
