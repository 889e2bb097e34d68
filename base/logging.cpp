/*
 * Turns a log statement into one line of the engine log. A RecordStream stamps its record when
 * constructed, gathers the streamed text, and on destruction passes the record to the Logger
 * registered in g_logger. The Logger filters by severity and hands the record on to its appenders.
 * setUp registers the process's logger, and records finished while none is registered are dropped.
 */
#include "base/logging.h"

#include <pthread.h>

#include <cinttypes>
#include <cstdio>
#include <ctime>

#include "engine/core/format_text.h"
#include "engine/core/log.h"

namespace base::logging {
namespace {

Logger* g_logger = nullptr;

Logger& processLogger() {
    static Logger instance(kDebug);
    return instance;
}

LineAppender& programAppender() {
    static LineAppender appender;
    return appender;
}

}  // namespace

Logger::Logger(Severity maxSeverity) : _maxSeverity(maxSeverity) { g_logger = this; }

Logger::~Logger() {
    // A Logger constructed later has taken over the pointer, so destroying an earlier one must
    // leave that registration in place.
    if (g_logger == this)
        g_logger = nullptr;
}

void Logger::write(const Record& record) const {
    // Lower numbers are more severe: with the limit kDebug (5), kInfo (4) passes and kVerbose (6)
    // is dropped.
    if (!checkSeverity(record.severity))
        return;
    for (Appender* appender : _appenders)
        appender->write(record);
}

Logger* Logger::instance() { return g_logger; }

void setUp() { processLogger().addAppender(&programAppender()); }

const char* severityName(int severity) {
    switch (severity) {
        case kFatal:
            return "FATAL";
        case kError:
            return "ERROR";
        case kWarning:
            return "WARN";
        case kInfo:
            return "INFO";
        case kDebug:
            return "DEBUG";
        case kVerbose:
            return "VERB";
        default:
            return "NONE";
    }
}

std::string formatLine(const Record& record) {
    tm t{};
    const time_t seconds = record.time.tv_sec;
    // Fills the caller's own tm, so threads formatting at once do not share localtime's static
    // buffer.
    localtime_r(&seconds, &t);
    char stamp[64];
    // tm counts years from 1900 and months from 0. Microseconds are cut, not rounded, to
    // milliseconds: 45678 prints as 045.
    std::snprintf(stamp, sizeof stamp, "%d/%02d/%02d %02d:%02d:%02d.%03d;", t.tm_year + 1900, t.tm_mon + 1,
                  t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, static_cast<int>(record.time.tv_usec / 1000));
    std::string line = stamp;
    line += severityName(record.severity);
    line += ';';
    line += record.message;
    return line;
}

void LineAppender::write(const Record& record) { engine::log::messageLine(formatLine(record)); }

RecordStream::RecordStream(Severity severity, int line, const char* function, const char* file) {
    // Taken before any text is streamed, so the stamp marks the statement's start.
    gettimeofday(&_record.time, nullptr);
    _record.severity = severity;
    _record.threadId = static_cast<uint64_t>(pthread_self());
    _record.line = line;
    _record.function = function;
    _record.file = file;
}

RecordStream::~RecordStream() {
    if (const Logger* l = Logger::instance()) {
        _record.message = _text.str();
        l->write(_record);
    }
}

std::string formatString(const char* format, const char* argument) { return engine::formatText(format, argument); }

void logFormattedError(const char* format, const char* argument) { engine::log::error(formatString(format, argument)); }

}  // namespace base::logging
