#include "engine/core/log.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <mutex>
#include <string_view>

#include "engine/core/format_text.h"

namespace engine {
namespace {

constexpr size_t kBufferSize = 4096;

// Threads log at the same moment (script threads, workers, the main
// thread): each text is made whole first and then written under this one
// lock, so that no line is ever cut by another thread's and the stream is
// never written by two threads at once. The lock is never destroyed: a
// static destructor at exit may still log.
void emit(std::string_view text, bool endLine) {
    static std::mutex* const output = new std::mutex();
    std::lock_guard hold(*output);
    std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (endLine)
        std::cout.flush();
}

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

}  // namespace log

void logFormattedLine(const char* format, int first, int second) { log::messageLine(formatText(format, first, second)); }

}  // namespace engine
