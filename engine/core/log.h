#pragma once
// The engine log: the one place where text for the operator is written.
// Everything ends on the standard output; there is no log file. Until the
// host starts the output thread (and after its stop) a text is written to
// std::cout at once; while it runs, texts are handed to it (log_output.h),
// so that an output that is slow or refuses writes never holds the caller.
#include <chrono>
#include <cstdarg>
#include <string>
#include <string_view>

namespace engine {

// A fixed underlying type: callers may pass any int, and values other than
// the three below are silent.
enum ErrorPolicy : int {
    ReportError = 0,
    ReportWarning = 1,
    Silent = 2,
};

// Reports a formatted text as an error line, a warning line, or not at all.
void handleErrorPolicy(ErrorPolicy policy, const char* format, ...) __attribute__((format(printf, 2, 3)));

namespace log {

// printf-style forms: a finished text holds at most 4095 characters, longer output is cut.
void message(const char* format, ...) __attribute__((format(printf, 1, 2)));
void messageVa(const char* format, va_list args);
void messageFormattedLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
void messageFormattedLineVa(const char* format, va_list args);
void warning(const char* format, ...) __attribute__((format(printf, 1, 2)));
void warningVa(const char* format, va_list args);
void errorFormatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
void errorVa(const char* format, va_list args);

// Plain string forms: the text up to its first NUL.
void error(const std::string& text);
void messageLine(const std::string& text);
void write(const char* text);
void writeLine(const char* text);
// What a script writes to its standard output (print, io.write): the text
// as it is (zero bytes too), no prefix, in the one order of every other
// text; flushed when it ends a line, as Lua's own print flushes. Queued like
// the rest while the output thread runs, so that a slow terminal holds no
// printing thread. A line written in pieces stays one line: what follows
// the calling thread's last line end waits with that thread (as a line
// waits in a line-buffered stream) until the thread ends the line, logs any
// other text (which then follows it), calls flushPrint, or ends; another
// thread's lines meanwhile go ahead of it. A piece that reaches 4096 bytes
// goes out as it is.
void print(std::string_view text);
// Hands on what the calling thread's prints left without a line end, now.
void flushPrint();

// The output thread over the standard output's descriptor (the host's log
// writer service). Starting it twice starts one.
void startOutputThread();
// Waits at most `wait` until every text handed on before the call (the
// caller's unfinished print too) is written or dropped (before an exit that
// skips the release); true when it was, or when no thread runs. False at
// once after a stop that left the thread inside a write.
bool flushOutput(std::chrono::milliseconds wait);
// Writes what is queued (the caller's unfinished print too) within `wait`
// and ends the thread; texts go to std::cout again. False when the thread was still inside a write: it is
// left to finish, and every later text is dropped, since writing it would
// wait for the same stuck output, and no later flush waits for it (the
// one at exit neither): a stuck output costs the end this wait once. A
// later stop, once the thread has ended, lets it go.
bool stopOutputThread(std::chrono::milliseconds wait);

}  // namespace log

// Formats with two integers into a string of exactly the needed length and writes it as a line.
// Throws std::runtime_error("Error during formatting.") when the format cannot be applied.
void logFormattedLine(const char* format, int first, int second);

}  // namespace engine
