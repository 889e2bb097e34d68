#include "base/script_stop.h"

#include <atomic>
#include <string>

#include "base/script_stop_coroutines.h"
#include "base/script_stop_watched.h"

namespace base::script_stop {
namespace {

enum Phase : int {
    kRunning = 0,
    kRequested = 1,  // scripts are ended
    kTaken = 2,      // the host ends in order; scripts run normally
    kEnding = 3,     // the host ends without a stop
};

// The phase in the low two bits, the cause in the next two and the exit code
// in the second byte: one word, so that the request that raises the stop sets
// all three at once. Written by a signal handler: only a lock-free atomic is
// safe there.
constexpr int kPhaseMask = 3;
constexpr int kCauseShift = 2;
constexpr int kCodeShift = 8;
std::atomic<int> state{kRunning};
static_assert(std::atomic<int>::is_always_lock_free);
std::atomic<void (*)() noexcept> requestNotice{nullptr};
static_assert(std::atomic<void (*)() noexcept>::is_always_lock_free);

int phaseOf(int word) { return word & kPhaseMask; }
int phase() { return phaseOf(state.load()); }
Cause causeOf(int word) { return static_cast<Cause>((word >> kCauseShift) & 3); }

// Moves the phase from `from` to `to`, keeping the cause and the code.
bool advance(int from, int to) {
    int word = state.load();
    while (phaseOf(word) == from)
        if (state.compare_exchange_weak(word, (word & ~kPhaseMask) | to))
            return true;
    return false;
}

// The registry slot of a state's own stop (a light userdata of its test).
char ownStopKey = 0;

bool ownStopAsked(lua_State* L) {
    lua_rawgetp(L, LUA_REGISTRYINDEX, &ownStopKey);
    const auto* stopped = static_cast<const std::function<bool()>*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return stopped && (*stopped)();
}

// The hook a coroutine's check carries: a full userdata under the coroutine
// in a registry table with weak keys, so that it goes with the coroutine;
// its user value is the value kept with the hook.
struct Carried {
    lua_Hook hook;
    int mask;   // the events it is called for besides the count
    int count;  // instructions between two count calls; none when not positive
    int left;   // instructions to the next count call
};
char carriedKey = 0;

// Pushes `target` onto L's stack.
void pushCoroutine(lua_State* L, lua_State* target) {
    if (L == target) {
        lua_pushthread(L);
        return;
    }
    if (!lua_checkstack(target, 1))
        luaL_error(L, "stack overflow");
    lua_pushthread(target);
    lua_xmove(target, L, 1);
}

// Pushes what `target` carries, its userdata or nil.
Carried* pushCarried(lua_State* L, lua_State* target) {
    if (lua_rawgetp(L, LUA_REGISTRYINDEX, &carriedKey) != LUA_TTABLE)
        return nullptr;
    pushCoroutine(L, target);
    lua_rawget(L, -2);
    lua_remove(L, -2);
    return static_cast<Carried*>(lua_touserdata(L, -1));
}

// What `target` carries; the table keeps it while the coroutine lives.
Carried* carriedOn(lua_State* L, lua_State* target) {
    Carried* carried = pushCarried(L, target);
    lua_pop(L, 1);
    return carried;
}

void checkStop(lua_State* L, lua_Debug* event);

// The registry slot of the error with which the stop last ended a script of
// the state: a failure that reaches the host with this value is the stop's.
char raisedKey = 0;

// Raises the stop's error, as luaL_error would, and marks it as the stop's.
[[noreturn]] void raiseStop(lua_State* L, const char* message) {
    luaL_where(L, 1);
    lua_pushstring(L, message);
    lua_concat(L, 2);
    lua_pushvalue(L, -1);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &raisedKey);
    lua_error(L);
    __builtin_unreachable();
}

bool ownStopArmedAndAsked(lua_State* L) {
    const Watched* entry = watchedOf(L);
    return entry && entry->ownStopArmed.load(std::memory_order_relaxed) && ownStopAsked(L);
}

// The hook settings of a coroutine while no stop is pending: the carried
// hook's events alone, counted exactly at its count; no hook at all when it
// carries none.
void settle(lua_State* L, const Carried* carried) {
    if (!carried) {
        if (lua_gethook(L))
            lua_sethook(L, nullptr, 0, 0);
    } else {
        int mask = carried->mask;
        int count = 0;
        if (carried->count > 0) {
            mask |= LUA_MASKCOUNT;
            count = carried->left;
        }
        if (lua_gethook(L) != &checkStop || lua_gethookmask(L) != mask || lua_gethookcount(L) != count)
            lua_sethook(L, &checkStop, mask, count);
    }
    // An arm from another thread may have met the settings just written and
    // been overwritten by them: once they are visible, the stop is looked at
    // again.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (phase() == kRequested || ownStopArmedAndAsked(L))
        armState(L);
}

void checkStop(lua_State* L, lua_Debug* event) {
    Carried* carried = carriedOn(L, L);
    // Calls, returns and lines come only when a carried hook asked for them
    // (or when the coroutine took its settings from one that carries a hook
    // and carries none of its own: it settles to none).
    if (event->event != LUA_HOOKCOUNT) {
        if (carried)
            carried->hook(L, event);
        else
            settle(L, nullptr);
        return;
    }
    Watched* entry = watchedOf(L);
    if (entry)
        tellWhereIfAsked(L, *entry);
    const int word = state.load(std::memory_order_relaxed);
    const bool operatorStop = phaseOf(word) == kRequested;
    if (operatorStop || ownStopAsked(L)) {
        // From now on at every instruction: a loop that catches errors
        // (while true do pcall(f) end) meets the error outside its pcall.
        lua_sethook(L, &checkStop, LUA_MASKCOUNT, 1);
        if (operatorStop && entry)
            tellWhereStopped(L, *entry, stopMessage(causeOf(word)));
        raiseStop(L, operatorStop ? stopMessage(causeOf(word)) : kOwnStopMessage);
    }
    // An arm whose stop has been taken since, or the carried hook's count.
    bool due = false;
    if (carried && carried->count > 0) {
        carried->left -= lua_gethookcount(L);
        due = carried->left <= 0;
        if (due)
            carried->left = carried->count;
    }
    settle(L, carried);
    // Last: the carried hook may change or drop what the coroutine carries.
    if (due)
        carried->hook(L, event);
}

// The registry slot of a watched state's entry: a full userdata holding it,
// whose finaliser, run as the state closes, lets the entry go.
char watchedKey = 0;

struct EntryBox {
    Watched* entry;
};

int releaseOnClose(lua_State* L) {
    // Only the state's own box, which the registry keeps until the state
    // closes: a script can reach this finaliser and hand it anything.
    lua_rawgetp(L, LUA_REGISTRYINDEX, &watchedKey);
    const bool own = lua_type(L, 1) == LUA_TUSERDATA && lua_rawequal(L, 1, -1);
    lua_pop(L, 1);
    auto* box = own ? static_cast<EntryBox*>(lua_touserdata(L, 1)) : nullptr;
    if (box && box->entry) {
        Watched* entry = box->entry;
        box->entry = nullptr;
        releaseWatched(*entry);
    }
    return 0;
}

lua_State* mainOf(lua_State* L) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_MAINTHREAD);
    lua_State* main = lua_tothread(L, -1);
    lua_pop(L, 1);
    return main;
}

}  // namespace

const char* stopMessage(Cause cause) noexcept {
    switch (cause) {
        case Cause::Interrupt:
            return kInterruptMessage;
        case Cause::ScriptExit:
            return kExitMessage;
        case Cause::HangUp:
            return kHangUpMessage;
        case Cause::Terminate:
            break;
    }
    return kStopMessage;
}

bool request(Cause cause, int exitCode) noexcept {
    int expected = kRunning;
    const int word = kRequested | (static_cast<int>(cause) << kCauseShift) | ((exitCode & 0xFF) << kCodeShift);
    if (!state.compare_exchange_strong(expected, word))
        return false;
    armAllWatched();
    if (void (*notice)() noexcept = requestNotice.load())
        notice();
    return true;
}

bool requested() noexcept {
    const int now = phase();
    return now == kRequested || now == kTaken;
}

Cause cause() noexcept { return requested() ? causeOf(state.load()) : Cause::Terminate; }

int exitCode() noexcept { return requested() ? (state.load() >> kCodeShift) & 0xFF : 0; }

void setRequestNotice(void (*notice)() noexcept) noexcept { requestNotice.store(notice); }

bool take() noexcept { return advance(kRequested, kTaken); }

void beginEnding() noexcept { advance(kRunning, kEnding); }

void watch(lua_State* L) {
    if (watchedOf(L))
        return;
    // Everything that allocates comes before the entry is taken: a memory
    // error leaves no entry behind that names the state.
    auto* box = static_cast<EntryBox*>(lua_newuserdatauv(L, sizeof(EntryBox), 0));
    box->entry = nullptr;
    lua_createtable(L, 0, 1);
    lua_pushcfunction(L, &releaseOnClose);
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &watchedKey);
    lua_State* main = mainOf(L);
    Watched& entry = takeWatched(main);
    box->entry = &entry;
    trackCoroutines(L, entry);
    // A stop requested before the entry was in the list did not arm it.
    if (phase() == kRequested)
        armState(L);
}

void watchOwnStop(lua_State* L, const std::function<bool()>* stopped) {
    lua_pushlightuserdata(L, const_cast<std::function<bool()>*>(stopped));
    lua_rawsetp(L, LUA_REGISTRYINDEX, &ownStopKey);
    watch(L);
    Watched* entry = watchedOf(L);
    entry->ownStop.store(stopped);
    // A stop asked before the entry named it did not arm it.
    if ((*stopped)()) {
        entry->ownStopArmed.store(true);
        armState(L);
    }
}

void armOwnStop(const std::function<bool()>* stopped) noexcept { armOwnStopWatched(stopped); }

bool isWatching(lua_State* L) { return watchedOf(L) != nullptr; }

void setCallCoroutine(lua_State* L, lua_State* co) {
    Watched* entry = watchedOf(L);
    if (!entry)
        return;
    if (co == mainOf(L))
        co = nullptr;
    replaceWatched(*entry, entry->called, co);
    if (co && armsFor(*entry))
        armState(co);
}

void carryHook(lua_State* L, lua_State* target, lua_Hook hook, int mask, int count, int keptIndex) {
    mask &= LUA_MASKCALL | LUA_MASKRET | LUA_MASKLINE;
    if (keptIndex != 0)
        keptIndex = lua_absindex(L, keptIndex);
    const bool none = !hook || (mask == 0 && count <= 0);
    if (lua_rawgetp(L, LUA_REGISTRYINDEX, &carriedKey) != LUA_TTABLE) {
        lua_pop(L, 1);
        if (none) {
            settle(target, nullptr);
            return;
        }
        lua_createtable(L, 0, 1);
        lua_pushliteral(L, "k");
        lua_setfield(L, -2, "__mode");
        lua_pushvalue(L, -1);
        lua_setmetatable(L, -2);
        lua_pushvalue(L, -1);
        lua_rawsetp(L, LUA_REGISTRYINDEX, &carriedKey);
    }
    pushCoroutine(L, target);
    Carried* carried = nullptr;
    if (none) {
        lua_pushnil(L);
    } else {
        carried = static_cast<Carried*>(lua_newuserdatauv(L, sizeof(Carried), 1));
        *carried = Carried{hook, mask, count, count};
        if (keptIndex != 0) {
            lua_pushvalue(L, keptIndex);
            lua_setiuservalue(L, -2, 1);
        }
    }
    lua_rawset(L, -3);
    lua_pop(L, 1);
    settle(target, carried);
}

CarriedHook pushCarriedHook(lua_State* L, lua_State* target) {
    const Carried* carried = pushCarried(L, target);
    if (!carried || lua_gethook(target) != &checkStop) {
        lua_pop(L, 1);
        lua_pushnil(L);
        return {};
    }
    lua_getiuservalue(L, -1, 1);
    lua_remove(L, -2);
    return CarriedHook{carried->hook, carried->mask, carried->count};
}

void endScript(lua_State* L) {
    lua_sethook(L, &checkStop, LUA_MASKCOUNT, 1);
    // The coroutine that resumed this one goes on where the resume returns:
    // the state's main coroutine checks at once too.
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_MAINTHREAD);
    lua_State* main = lua_tothread(L, -1);
    lua_pop(L, 1);
    if (main && main != L)
        armState(main);
    raiseStop(L, requested() ? stopMessage(cause()) : kExitMessage);
}

void endScriptIfStopping(lua_State* L) {
    Watched* entry = watchedOf(L);
    if (entry)
        tellWhereIfAsked(L, *entry);
    const int word = state.load(std::memory_order_relaxed);
    const bool operatorStop = phaseOf(word) == kRequested && entry != nullptr;
    if (!operatorStop && !ownStopArmedAndAsked(L))
        return;
    // As the check does: from now on at every instruction.
    lua_sethook(L, &checkStop, LUA_MASKCOUNT, 1);
    if (operatorStop)
        tellWhereStopped(L, *entry, stopMessage(causeOf(word)));
    raiseStop(L, operatorStop ? stopMessage(causeOf(word)) : kOwnStopMessage);
}

bool isStopError(lua_State* L, int index) {
    index = lua_absindex(L, index);
    if (!lua_checkstack(L, 1))
        return false;
    lua_rawgetp(L, LUA_REGISTRYINDEX, &raisedKey);
    const bool same = !lua_isnil(L, -1) && lua_rawequal(L, index, -1);
    lua_pop(L, 1);
    return same || hasEndedAScript(L);
}

bool hasEndedAScript(lua_State* L) {
    // A native call that a script called, and that called a script function
    // in turn (oxy.share.lock), raises the failure of that function as an
    // error of its own, with its traceback: once the operator's stop has
    // ended a script of the state, every instruction there raises it again,
    // so a failure that leaves the state then is the stop's all the same.
    if (!requested() || !lua_checkstack(L, 1))
        return false;
    const bool raised = lua_rawgetp(L, LUA_REGISTRYINDEX, &raisedKey) != LUA_TNIL;
    lua_pop(L, 1);
    return raised;
}

std::string endedLine(const std::string& what, const std::string& name) {
    return what + " stop script: " + name + " ended by " +
           (cause() == Cause::ScriptExit ? "the script's os.exit" : "the operator's stop");
}

void clear() noexcept { state.store(kRunning); }

void armState(lua_State* L) {
    const lua_Hook hook = lua_gethook(L);
    if (!hook || hook == &checkStop)
        lua_sethook(L, &checkStop, LUA_MASKCOUNT, 1);
}

bool armsFor(const Watched& entry) {
    return phase() == kRequested || entry.ownStopArmed.load(std::memory_order_relaxed);
}

Watched* watchedOf(lua_State* L) {
    lua_rawgetp(L, LUA_REGISTRYINDEX, &watchedKey);
    const auto* box = static_cast<const EntryBox*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return box ? box->entry : nullptr;
}

}  // namespace base::script_stop
