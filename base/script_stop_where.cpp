// Where a watched state's scripts stand, told from inside its stop check
// (base/script_stop.h, askWhere): the traceback is taken on the state's
// own thread, where the state may be read; the watch that asks only sets
// atomics and the hook.
#include <lua.hpp>

#include <atomic>
#include <string>

#include "base/logging.h"
#include "base/script_stop.h"
#include "base/script_stop_watched.h"

namespace base::script_stop {
namespace {

// The frame that runs now, counted by frameEnded; never 0, which marks no
// request. Written on the main thread alone.
std::atomic<unsigned> frameMark{1};

std::string tracebackOf(lua_State* L) {
    luaL_traceback(L, L, nullptr, 0);
    std::string text = lua_tostring(L, -1);
    lua_pop(L, 1);
    return text;
}

}  // namespace

void askWhere(lua_State* main, const char* reason) { askWhereWatched(main, reason, frameMark.load()); }

bool toldWhere(lua_State* main) { return toldWhereWatched(main, frameMark.load()); }

void frameEnded() noexcept {
    unsigned next = frameMark.load(std::memory_order_relaxed) + 1;
    if (next == 0)
        next = 1;
    frameMark.store(next);
}

void tellWhereIfAsked(lua_State* L, Watched& entry) {
    if (entry.whereAsked.load(std::memory_order_relaxed) == 0)
        return;
    const unsigned asked = entry.whereAsked.exchange(0);
    if (asked == 0 || asked != frameMark.load())
        return;
    const char* reason = entry.whereReason.load();
    LOG_WARN << (reason ? reason : "asked where the script stands") << "; the script stands here:\n" << tracebackOf(L);
    entry.whereTold.store(asked);
}

void tellWhereStopped(lua_State* L, Watched& entry, const char* message) {
    const unsigned told = entry.whereTold.exchange(0);
    if (told == 0 || told != frameMark.load())
        return;
    LOG_WARN << message << ", where the frame stood:\n" << tracebackOf(L);
}

}  // namespace base::script_stop
