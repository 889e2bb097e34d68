#include "engine/core/log.h"

#include <stdio_ext.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "engine/core/format_text.h"
#include "engine/core/log_output.h"

namespace engine {
namespace {

constexpr size_t kBufferSize = 4096;

// Threads log at the same moment (script threads, workers, the main
// thread): each text is made whole first and then handed on under this one
// lock, so that no line is ever cut by another thread's and the texts keep
// the order of their calls. Never destroyed: a static destructor at exit
// may still log.
struct Output {
    std::mutex mutex;
    // While the host runs its writer thread: the texts go to it. A thread
    // that did not end at its stop is kept, and drops what comes later: a
    // write of the caller's own would wait for the same stuck output.
    std::unique_ptr<LogOutput> thread;
    // Set when the stop left the thread inside a write: the stop's wait was
    // the end's whole wait for it, so that no flush after it (the one at
    // exit) waits for the same stuck output again.
    bool leftInsideAWrite = false;
};

Output& output() {
    static Output* const state = new Output();
    return *state;
}

// Hands a finished text on; `flush` flushes std::cout when no thread runs.
void handOn(std::string_view text, bool flush) {
    Output& out = output();
    std::lock_guard hold(out.mutex);
    if (out.thread) {
        // What another stdio writer left in the standard output's buffer
        // goes first, as it did when the log wrote through that buffer
        // itself; with nothing left there, nothing waits.
        if (__fpending(stdout) > 0)
            std::fflush(stdout);
        out.thread->write(text);
        return;
    }
    std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (flush)
        std::cout.flush();
    // A failed write must not silence every later one.
    if (!std::cout)
        std::cout.clear();
}

// What the calling thread's prints wrote after their last line end. It is
// the thread's own, so no lock guards it; the thread's end hands it on.
// Null from then on: a static destructor at exit may still log, and its
// text then goes out as it is.
std::string* unfinishedPrint() {
    thread_local bool ended = false;
    struct Unfinished {
        std::string text;
        Unfinished() = default;
        Unfinished(const Unfinished&) = delete;
        Unfinished& operator=(const Unfinished&) = delete;
        ~Unfinished() {
            ended = true;
            try {
                if (!text.empty())
                    handOn(text, true);
            } catch (...) {
                // Nothing may leave a thread's end; a text without memory is lost.
            }
        }
    };
    if (ended)
        return nullptr;
    thread_local Unfinished unfinished;
    return &unfinished.text;
}

// Takes the calling thread's unfinished print, leaving none.
std::string takeUnfinishedPrint() {
    std::string* unfinished = unfinishedPrint();
    if (!unfinished)
        return {};
    std::string text = std::move(*unfinished);
    unfinished->clear();
    return text;
}

// The calling thread's unfinished print goes out first, joined to the text,
// so that the thread's texts keep their order.
void emit(std::string_view text, bool endLine) {
    std::string whole = takeUnfinishedPrint();
    if (whole.empty()) {
        handOn(text, endLine);
        return;
    }
    whole.append(text);
    handOn(whole, endLine);
}

// Waits for the queue alone: at exit the threads' unfinished prints are
// handed on as the threads end. Under the lock, which the output thread
// never takes: callers that log meanwhile wait as long as the flush, which
// is bounded.
bool flushQueue(std::chrono::milliseconds wait) {
    Output& out = output();
    std::lock_guard hold(out.mutex);
    if (out.leftInsideAWrite)
        return false;
    return !out.thread || out.thread->flush(wait);
}

void flushAtExit() { flushQueue(LogOutput::kEndWait); }

// Writes prefix + formatted text; the buffer is zero-filled so that a failed
// format leaves whatever was written, terminated.
void formatAndWrite(const char* prefix, const char* format, va_list args, bool endLine) {
    char buffer[kBufferSize] = {};
    const size_t prefixLength = std::strlen(prefix);
    std::memcpy(buffer, prefix, prefixLength);
    if (vsnprintf(buffer + prefixLength, kBufferSize - prefixLength, format, args) < 0)
        buffer[kBufferSize - 1] = 0;
    std::string text(buffer);
    if (endLine)
        text += '\n';
    emit(text, endLine);
}

void writeText(const char* prefix, const char* text, bool endLine) {
    std::string whole(prefix);
    if (text)
        whole += text;
    if (endLine)
        whole += '\n';
    emit(whole, endLine);
}

}  // namespace

void handleErrorPolicy(ErrorPolicy policy, const char* format, ...) {
    va_list args;
    va_start(args, format);
    switch (policy) {
    case ReportError: log::errorVa(format, args); break;
    case ReportWarning: log::warningVa(format, args); break;
    default: break;
    }
    va_end(args);
}

namespace log {

void messageVa(const char* format, va_list args) { formatAndWrite("", format, args, false); }
void messageFormattedLineVa(const char* format, va_list args) { formatAndWrite("", format, args, true); }
void warningVa(const char* format, va_list args) { formatAndWrite("warning: ", format, args, true); }
void errorVa(const char* format, va_list args) { formatAndWrite("error: ", format, args, true); }

#define VEK_FORWARD_VA(target)      \
    va_list args;                   \
    va_start(args, format);         \
    target(format, args);           \
    va_end(args)

void message(const char* format, ...) { VEK_FORWARD_VA(messageVa); }
void messageFormattedLine(const char* format, ...) { VEK_FORWARD_VA(messageFormattedLineVa); }
void warning(const char* format, ...) { VEK_FORWARD_VA(warningVa); }
void errorFormatted(const char* format, ...) { VEK_FORWARD_VA(errorVa); }

#undef VEK_FORWARD_VA

void error(const std::string& text) { writeText("error: ", text.c_str(), true); }

void messageLine(const std::string& text) { writeText("", text.c_str(), true); }
void write(const char* text) { writeText("", text, false); }
void writeLine(const char* text) { writeText("", text, true); }
void print(std::string_view text) {
    std::string* unfinished = unfinishedPrint();
    if (!unfinished) {
        handOn(text, true);
        return;
    }
    const size_t lineEnd = text.rfind('\n');
    if (lineEnd == std::string_view::npos) {
        unfinished->append(text);
    } else {
        std::string whole = std::move(*unfinished);
        whole.append(text.substr(0, lineEnd + 1));
        unfinished->assign(text.substr(lineEnd + 1));
        handOn(whole, true);
    }
    if (unfinished->size() >= kBufferSize)
        flushPrint();
}

void flushPrint() {
    const std::string text = takeUnfinishedPrint();
    if (!text.empty())
        handOn(text, true);
}

void startOutputThread() {
    Output& out = output();
    {
        std::lock_guard hold(out.mutex);
        if (out.thread)
            return;
        std::cout.flush();
        out.thread = std::make_unique<LogOutput>(STDOUT_FILENO);
    }
    // An exit that skips the host's release (a library's own exit()) still
    // gets what is queued, within the bound.
    static const bool registered = std::atexit(&flushAtExit) == 0;
    (void)registered;
}

bool flushOutput(std::chrono::milliseconds wait) {
    flushPrint();
    return flushQueue(wait);
}

bool stopOutputThread(std::chrono::milliseconds wait) {
    flushPrint();
    Output& out = output();
    std::lock_guard hold(out.mutex);
    if (!out.thread)
        return true;
    out.leftInsideAWrite = !out.thread->stop(wait);
    if (out.leftInsideAWrite)
        return false;
    out.thread.reset();
    return true;
}

}  // namespace log

void logFormattedLine(const char* format, int first, int second) { log::messageLine(formatText(format, first, second)); }

}  // namespace engine
