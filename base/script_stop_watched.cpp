#include "base/script_stop_watched.h"

#include <sched.h>

namespace base::script_stop {
namespace {

std::atomic<Watched*> entries{nullptr};
static_assert(std::atomic<Watched*>::is_always_lock_free);
static_assert(std::atomic<lua_State*>::is_always_lock_free);
static_assert(std::atomic<const void*>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);

// An arm that began before the entry stopped naming a coroutine may still
// use it: it ends within a few stores, unless its thread is preempted.
void awaitArms(const Watched& entry) {
    while (entry.arming.load() != 0)
        sched_yield();
}

}  // namespace

Watched& takeWatched(lua_State* main) {
    for (Watched* entry = entries.load(); entry; entry = entry->next) {
        bool taken = false;
        if (entry->taken.compare_exchange_strong(taken, true)) {
            // An arm of the state before may have marked its own stop late.
            entry->ownStopArmed.store(false);
            entry->whereAsked.store(0);
            entry->whereTold.store(0);
            entry->main.store(main);
            return *entry;
        }
    }
    auto* entry = new Watched;
    entry->main.store(main);
    entry->next = entries.load();
    while (!entries.compare_exchange_weak(entry->next, entry)) {
    }
    return *entry;
}

void releaseWatched(Watched& entry) {
    entry.main.store(nullptr);
    entry.running.store(nullptr);
    entry.called.store(nullptr);
    entry.ownStop.store(nullptr);
    awaitArms(entry);
    entry.taken.store(false);
}

void replaceWatched(Watched& entry, std::atomic<lua_State*>& slot, lua_State* with) {
    slot.store(with);
    awaitArms(entry);
}

void armWatched(Watched& entry) {
    entry.arming.fetch_add(1);
    if (lua_State* main = entry.main.load()) {
        armState(main);
        if (lua_State* running = entry.running.load())
            armState(running);
        if (lua_State* called = entry.called.load())
            armState(called);
    }
    entry.arming.fetch_sub(1);
}

void armAllWatched() {
    for (Watched* entry = entries.load(); entry; entry = entry->next)
        armWatched(*entry);
}

void armOwnStopWatched(const void* ownStop) {
    for (Watched* entry = entries.load(); entry; entry = entry->next) {
        // Looked at inside the arm, so that the state cannot close between.
        entry->arming.fetch_add(1);
        if (entry->ownStop.load() == ownStop) {
            entry->ownStopArmed.store(true);
            armWatched(*entry);
        }
        entry->arming.fetch_sub(1);
    }
}

void askWhereWatched(lua_State* main, const char* reason, unsigned mark) {
    for (Watched* entry = entries.load(); entry; entry = entry->next) {
        // Looked at inside the arm, so that the state cannot close between.
        entry->arming.fetch_add(1);
        if (main && entry->main.load() == main) {
            entry->whereReason.store(reason);
            entry->whereAsked.store(mark);
            armWatched(*entry);
        }
        entry->arming.fetch_sub(1);
    }
}

bool toldWhereWatched(lua_State* main, unsigned mark) {
    bool told = false;
    for (Watched* entry = entries.load(); entry && !told; entry = entry->next) {
        entry->arming.fetch_add(1);
        told = main && entry->main.load() == main && entry->whereTold.load() == mark;
        entry->arming.fetch_sub(1);
    }
    return told;
}

}  // namespace base::script_stop
