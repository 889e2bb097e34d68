#pragma once
// The program's logger: records with a severity, a time stamp and a message
// go to one appender of the program's own, which writes each as one line
// "YYYY/MM/DD hh:mm:ss.mmm;SEVERITY;message" through the engine log.
#include <sys/time.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace base::logging {

enum Severity : int { kNone = 0, kFatal = 1, kError = 2, kWarning = 3, kInfo = 4, kDebug = 5, kVerbose = 6 };

struct Record {
    timeval time{};
    Severity severity = kNone;
    uint64_t threadId = 0;
    int line = 0;
    const char* function = "";
    const char* file = "";
    std::string message;
};

class Appender {
public:
    virtual ~Appender() = default;
    virtual void write(const Record& record) = 0;
};

class Logger {
public:
    // The process's logger; null before set-up and after it was destroyed at
    // exit, so that log statements then do nothing.
    static Logger* instance();

    explicit Logger(Severity maxSeverity);
    ~Logger();
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    bool checkSeverity(Severity severity) const { return severity <= _maxSeverity; }
    void addAppender(Appender* appender) { _appenders.push_back(appender); }
    void write(const Record& record) const;

private:
    Severity _maxSeverity;
    std::vector<Appender*> _appenders;
};

// Creates the logger (maximum severity debug) on first use and appends the
// program's appender. Every call appends once more, so call it once.
void setUp();

// "FATAL", "ERROR", "WARN", "INFO", "DEBUG", "VERB"; any other value "NONE".
const char* severityName(int severity);

// The line for a record, its time in the local time zone.
std::string formatLine(const Record& record);

// Writes each record as one line through the engine log's line writer.
class LineAppender : public Appender {
public:
    void write(const Record& record) override;
};

// Collects one statement's text and hands the record to the logger when done.
class RecordStream {
public:
    RecordStream(Severity severity, int line, const char* function, const char* file);
    ~RecordStream();
    RecordStream(const RecordStream&) = delete;
    RecordStream& operator=(const RecordStream&) = delete;
    std::ostream& stream() { return _text; }

private:
    Record _record;
    std::ostringstream _text;
};

inline bool enabled(Severity severity) {
    const Logger* l = Logger::instance();
    return l && l->checkSeverity(severity);
}

// Formats with one text argument, for formats such as "...%s...".
// Throws std::runtime_error("Error during formatting.") when the text cannot be made.
std::string formatString(const char* format, const char* argument);
// formatString, then an engine error line.
void logFormattedError(const char* format, const char* argument);

}  // namespace base::logging

#define VEK_LOG(severity)                      \
    if (!::base::logging::enabled(severity)) { \
    } else                                     \
        ::base::logging::RecordStream(severity, __LINE__, __func__, __FILE__).stream()

#define LOG_FATAL VEK_LOG(::base::logging::kFatal)
#define LOG_ERROR VEK_LOG(::base::logging::kError)
#define LOG_WARN VEK_LOG(::base::logging::kWarning)
#define LOG_INFO VEK_LOG(::base::logging::kInfo)
#define LOG_DEBUG VEK_LOG(::base::logging::kDebug)
#define LOG_VERB VEK_LOG(::base::logging::kVerbose)
