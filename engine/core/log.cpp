#include "engine/core/log.h"

#include <stdio_ext.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <mutex>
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
};

Output& output() {
    static Output* const state = new Output();
    return *state;
}

void emit(std::string_view text, bool endLine) {
    Output& out = output();
    std::lock_guard hold(out.mutex);
    if (out.thread) {
        // What another stdio writer (a script's io.write) left in the
        // standard output's buffer goes first, as it did when the log wrote
        // through that buffer itself; with nothing left there, nothing waits.
        if (__fpending(stdout) > 0)
            std::fflush(stdout);
        out.thread->write(text);
        return;
    }
    std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (endLine)
        std::cout.flush();
    // A failed write must not silence every later one.
    if (!std::cout)
        std::cout.clear();
}

void flushAtExit() { log::flushOutput(LogOutput::kEndWait); }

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
void print(std::string_view text) { emit(text, !text.empty() && text.back() == '\n'); }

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

// Under the lock, which the output thread never takes: callers that log
// meanwhile wait as long as the flush, which is bounded.
bool flushOutput(std::chrono::milliseconds wait) {
    Output& out = output();
    std::lock_guard hold(out.mutex);
    return !out.thread || out.thread->flush(wait);
}

bool stopOutputThread(std::chrono::milliseconds wait) {
    Output& out = output();
    std::lock_guard hold(out.mutex);
    if (!out.thread)
        return true;
    if (!out.thread->stop(wait))
        return false;
    out.thread.reset();
    return true;
}

}  // namespace log

void logFormattedLine(const char* format, int first, int second) { log::messageLine(formatText(format, first, second)); }

}  // namespace engine
