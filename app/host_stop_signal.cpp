#include "app/host_stop_signal.h"

#include <pthread.h>
#include <semaphore.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "base/logging.h"
#include "base/script_stop.h"
#include "board/memory/x_memory.h"
#include "engine/core/log.h"
#include "engine/fs/save_under_way.h"
#include "engine/process/update_hand_over.h"
#include "script/cookie_store.h"

namespace host {
namespace {

namespace stop = base::script_stop;

constexpr int kOverdueExitCode = 255;  // -1, as after an error
// Of the grace period, what the accounting memory may take to close: a
// hand-over under way ends in far less.
constexpr std::chrono::milliseconds kMemoryCloseWait{500};
constexpr std::chrono::milliseconds kMemoryRetry{5};
// What the lines already logged may still take before the end.
constexpr std::chrono::milliseconds kLogFlushWait{200};

// Posted by the signal handlers, the stop request's notice and the main
// thread whenever the watch has something to look at; sem_post is
// async-signal-safe. Each wake makes the watch look at the flags again, so
// extra posts do no harm.
sem_t wake;
std::atomic<bool> interruptPending{false};
std::atomic<bool> quitEnds{true};
std::atomic<bool> stopTaken{false};
std::atomic<bool> watchEnds{false};
// Never destroyed by the static destructors: a library's own exit() in the
// middle of a frame must not meet a joinable thread there.
std::thread* watchThread = nullptr;
// Once this process follows an update's new build: whom the stops sent on
// reach, as the log names it. Set before `following`, read by the watch
// only after it.
std::atomic<bool> following{false};
std::mutex passWhomMutex;
std::string passWhom;

std::string passedTo() {
    std::lock_guard lock(passWhomMutex);
    return passWhom;
}

void wakeWatch() noexcept { sem_post(&wake); }

// On the monotonic clock: a script may set the wall clock.
timespec deadlineAfter(std::chrono::milliseconds wait) {
    timespec at{};
    clock_gettime(CLOCK_MONOTONIC, &at);
    const long long nanoseconds = at.tv_nsec + std::chrono::nanoseconds(wait).count();
    at.tv_sec += static_cast<time_t>(nanoseconds / 1000000000);
    at.tv_nsec = static_cast<long>(nanoseconds % 1000000000);
    return at;
}

// Waits for the next wake; false once the deadline has passed first.
bool waitUntil(const timespec& deadline) {
    for (;;) {
        if (sem_clockwait(&wake, CLOCK_MONOTONIC, &deadline) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

void waitForWake() {
    while (sem_wait(&wake) != 0 && errno == EINTR) {
    }
}

// No hand-over of the image is left half done, and none begins: the lock is
// kept until the process is gone. False when a holder kept it past the wait
// (the image is then as its last committed hand-over left it).
bool closeAccountingMemory() {
    board::XMemory& memory = board::XMemory::instance();
    const auto giveUp = std::chrono::steady_clock::now() + kMemoryCloseWait;
    while (!memory.tryLockMutex()) {
        if (std::chrono::steady_clock::now() >= giveUp)
            return false;
        std::this_thread::sleep_for(kMemoryRetry);
    }
    return true;
}

// Who asked for the stop, as the log and the overdue line name it.
const char* askedBy(stop::Cause cause) {
    switch (cause) {
        case stop::Cause::Interrupt:
            return "the operator (SIGINT)";
        case stop::Cause::ScriptExit:
            return "the script's os.exit";
        case stop::Cause::HangUp:
            return "the operator (SIGHUP)";
        case stop::Cause::Terminate:
            break;
    }
    return "the operator (SIGTERM)";
}

// What holds the main thread: a save that waits for a slow disk, else a
// native call that does not return; and what the memory's close left.
std::string overdueCause(bool memoryClosed) {
    std::string path;
    std::chrono::milliseconds taken{};
    const char* memory = memoryClosed
                             ? "the accounting memory closed"
                             : "the accounting memory's lock still held elsewhere (its last committed image is kept)";
    if (!engine::file::SaveUnderWay::longest(path, taken))
        return std::string("the main thread is inside a native call that does not return; ended without the release, ") +
               memory;
    return std::string("the main thread is waiting for a slow disk: saving ") + path + " has taken " +
           engine::file::SaveUnderWay::seconds(taken) +
           " s so far; ended without the release, " +
           (memoryClosed ? memory
                         : "the save holding the accounting memory's lock (the file keeps the image before that save "
                           "or the one after it, whole)");
}

[[noreturn]] void endOverdue() {
    const bool closed = closeAccountingMemory();
    const std::string line = std::string("the stop asked for by ") + askedBy(stop::cause()) + " was not taken within " +
                             std::to_string(kStopGraceSeconds) + " s: " + overdueCause(closed);
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    // In the log too, within a bound: the log may sit on the same slow disk,
    // and a caller stuck in the log's own lock must not keep the process.
    static std::atomic<bool> logged{false};
    std::thread([line] {
        LOG_ERROR << line;
        engine::log::flushOutput(kLogFlushWait);
        logged = true;
    }).detach();
    const auto giveUp = std::chrono::steady_clock::now() + 2 * kLogFlushWait;
    while (!logged.load() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(kMemoryRetry);
    _exit(kOverdueExitCode);
}

// An interrupt the frame loop did not take in time becomes the stop, unless
// quits end nothing.
void escalateInterrupt() {
    const timespec deadline = deadlineAfter(std::chrono::milliseconds(kQuitWaitMs));
    while (interruptPending.load() && !watchEnds.load() && !stop::requested())
        if (!waitUntil(deadline))
            break;
    if (interruptPending.exchange(false) && quitEnds.load())
        stop::request(stop::Cause::Interrupt);
}

// The grace period of a stop request, counted from `requested`.
void holdGrace(std::chrono::steady_clock::time_point requested) {
    const auto grace = std::chrono::seconds(kStopGraceSeconds) - kMemoryCloseWait - 2 * kLogFlushWait;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        requested + grace - std::chrono::steady_clock::now());
    const timespec deadline = deadlineAfter(std::max(left, std::chrono::milliseconds(0)));
    while (!stopTaken.load() && !watchEnds.load())
        if (!waitUntil(deadline))
            endOverdue();
}

const char* signalName(int signal) {
    switch (signal) {
        case SIGHUP: return "SIGHUP";
        case SIGINT: return "SIGINT";
        default: return "SIGTERM";
    }
}

void logSentOn() {
    const unsigned sent = engine::process::takeStopsSentOn();
    for (const int signal : engine::process::kStopSignals) {
        if (sent & (1u << signal)) {
            LOG_INFO << "update: " << signalName(signal) << " passed on to " << passedTo();
        }
    }
}

void watch() {
    // A wake that a wait below took is not waited for again once the watch
    // is to end.
    while (!watchEnds.load()) {
        waitForWake();
        if (watchEnds.load())
            return;
        if (following.load()) {
            logSentOn();
            continue;
        }
        const auto woken = std::chrono::steady_clock::now();
        if (interruptPending.load() && !stop::requested())
            escalateInterrupt();
        if (stop::requested() && !stopTaken.load()) {
            // A start of the installation meanwhile (a supervisor's, once the
            // process that followed this build was killed) waits for its end.
            sayEnding();
            holdGrace(woken);
        }
    }
}

// Async-signal-safe only: atomics, the hand-over's routing (a send and a
// thread's signal) and sem_post. SIGHUP (a session that closed, the kill
// -HUP of a log rotation) ends the terminal as SIGTERM does: it has no
// output of its own to reopen.
void onStop(int signal) {
    const int savedErrno = errno;
    if (engine::process::routeStop(signal, true) == engine::process::StopRoute::Own)
        stop::request(signal == SIGHUP ? stop::Cause::HangUp : stop::Cause::Terminate);
    errno = savedErrno;
}

void onInterrupt(int signal) {
    const int savedErrno = errno;
    if (engine::process::routeStop(signal, quitEnds.load()) == engine::process::StopRoute::Own) {
        interruptPending.store(true);
        wakeWatch();
    }
    errno = savedErrno;
}

// `handler` may be SIG_IGN.
void handle(int signal, void (*handler)(int)) {
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
}

}  // namespace

void installStopSignal() {
    if (watchThread)
        return;
    // A reader that is gone (`quva | true`, a log reader that failed to
    // start, a peer that closed its socket) makes the write fail with EPIPE,
    // on whatever thread and at whatever time: its lines are lost, and
    // nothing ends. The programs it starts get the default back (the
    // desktop opener, a script's child process); an update's new build
    // ignores it itself.
    handle(SIGPIPE, SIG_IGN);
    // What the starter set is not this process's: with SIGCHLD ignored
    // (inherited across exec) the system reaps every child itself, and an
    // update's follower would lose its new build's exit code. Every signal
    // is let through but the stops, which a restart in place may hold
    // pending until their handlers are in place.
    handle(SIGCHLD, SIG_DFL);
    sigset_t stops;
    sigemptyset(&stops);
    for (const int signal : engine::process::kStopSignals)
        sigaddset(&stops, signal);
    pthread_sigmask(SIG_SETMASK, &stops, nullptr);
    sem_init(&wake, 0, 0);
    stop::setRequestNotice(&wakeWatch);
    engine::process::setStopSentNotice(&wakeWatch);
    // The watch takes no signal: the handlers run on the other threads.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    watchThread = new std::thread(&watch);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    handle(SIGTERM, &onStop);
    // A starter that ignores SIGHUP (nohup) means the terminal to outlive
    // its session: that choice is kept.
    struct sigaction hangUp {};
    if (sigaction(SIGHUP, nullptr, &hangUp) != 0 || hangUp.sa_handler != SIG_IGN)
        handle(SIGHUP, &onStop);
    handle(SIGINT, &onInterrupt);
    // A stop that came during the restart in place that started this image.
    engine::process::releaseHeldStops();
}

void endStopWatch() {
    if (!watchThread)
        return;
    watchEnds.store(true);
    wakeWatch();
    watchThread->join();
    delete watchThread;
    watchThread = nullptr;
}

bool takeStop() {
    if (!stop::requested())
        return false;
    if (stop::take()) {
        stopTaken.store(true);
        wakeWatch();
        if (stop::cause() == stop::Cause::ScriptExit) {
            LOG_INFO << "stopped by " << askedBy(stop::cause()) << ": ending in order (exit code " << stop::exitCode()
                     << ")";
        } else {
            LOG_INFO << "stopped by " << askedBy(stop::cause()) << ": ending in order";
        }
    }
    return true;
}

bool takeInterrupt() {
    if (!interruptPending.exchange(false))
        return false;
    wakeWatch();
    return true;
}

void setQuitEnds(bool ends) { quitEnds.store(ends); }

void sayEnding() {
    if (const std::shared_ptr<script::VekCookie> store = script::VekCookie::instance())
        store->sayEnding();
}

void passStopsOnTo(const std::string& whom) {
    std::lock_guard lock(passWhomMutex);
    passWhom = whom;
}

void passStopsOn(const engine::process::NewBuild& build, const std::string& whom) {
    passStopsOnTo(whom);
    following.store(true);
    engine::process::followStops(build);
}

}  // namespace host
