/*
 * Writes a new error in full and folds its repeats into a count. The error text alone decides: one
 * that differs from _lastError flushes the held count, restarts the limiter and gets its own
 * entry, while an equal one only passes through the limiter. When the runs are over, ended flushes
 * what is left.
 */
#include "lua/threads/thread_failure_log.h"

#include <sstream>
#include <utility>

#include "base/logging.h"

namespace lua::threads {
namespace {

// A steady clock, so that setting the system's time neither stretches nor cuts the quiet spell.
int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// "0.5 s", "2 s".
std::string secondsText(std::chrono::milliseconds span) {
    std::ostringstream text;
    text << static_cast<double>(span.count()) / 1000.0 << " s";
    return text.str();
}

}  // namespace

ThreadFailureLog::ThreadFailureLog(std::string path, std::chrono::milliseconds retryPause,
                                   std::chrono::milliseconds quiet)
    : _path(std::move(path)), _pauseText(secondsText(retryPause)), _repeats(quiet.count()) {}

void ThreadFailureLog::failed(const luaUnit::ScriptFailure& failure, bool again) {
    if (failure.error != _lastError) {
        // Must come before _lastError changes, since tellHeld prints that text beside the count.
        tellHeld(_repeats.held(), false);
        _repeats.reset();
        _lastError = failure.error;
        // The result is not needed: the first entry of an error is written in any case.
        _repeats.admit(nowMs());
        LOG_ERROR << "thread script " << _path << " failed"
                  << (again ? " (it runs again in " + _pauseText + ")" : std::string()) << ": " << failure.error
                  << (failure.traceback.empty() ? "" : "\n") << failure.traceback;
        return;
    }
    // A repeat: counted, and told with those before it once the quiet
    // spell since the last line has passed.
    if (const unsigned count = _repeats.admit(nowMs()))
        tellHeld(count, again);
}

void ThreadFailureLog::ended() {
    tellHeld(_repeats.held(), false);
    _repeats.reset();
}

void ThreadFailureLog::tellHeld(unsigned count, bool again) const {
    if (count == 0)
        return;
    LOG_ERROR << "thread script " << _path << " failed " << count << (count == 1 ? " more time" : " more times")
              << " with the same error" << (again ? " (it runs again in " + _pauseText + ")" : std::string()) << ": "
              << _lastError;
}

}  // namespace lua::threads
