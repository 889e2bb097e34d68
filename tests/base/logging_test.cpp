/*
 * Checks the text form of a log record, what the logger lets through to standard output, and the
 * small printf-like helper. The format tests build records by hand with recordAt and pass them
 * straight to formatLine, so they need no logger, but their expected text holds only while the
 * process runs in UTC. The Logger tests go through the LOG macros and read the captured output
 * back, so setUpLoggerOnce has to run before they log.
 */
#include "base/logging.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <iostream>
#include <mutex>
#include <regex>
#include <sstream>
#include "tests/support/lines_of_threads.h"
#include "tests/support/stdout_capture.h"

namespace {

using base::logging::Record;

// Captures what the engine log writes to standard output.
using test_support::StdoutCapture;

// The severity is a plain int so that cases can also pass numbers that have no named level, such
// as 7 or -1.
Record recordAt(time_t seconds, long micros, int severity, const std::string& message) {
    Record r;
    r.time.tv_sec = seconds;
    r.time.tv_usec = micros;
    r.severity = static_cast<base::logging::Severity>(severity);
    r.message = message;
    return r;
}

class LineFormat : public ::testing::Test {
protected:
    void SetUp() override {
        // The expected lines spell out UTC clock times. tzset makes the C library take up the new
        // TZ value, which then stays in force for the rest of the process.
        setenv("TZ", "UTC", 1);
        tzset();
    }
};

// 2026-03-09 09:05:07 UTC
constexpr time_t kMorning = 1773047107;

TEST_F(LineFormat, StampsDateTimeMillisecondsSeverityAndMessage) {
    struct Case {
        time_t seconds;
        long micros;
        int severity;
        const char* message;
        const char* line;
    };
    // Microseconds are cut to milliseconds, not rounded: 999999 gives .999, where rounding would
    // carry into the next year. Semicolons in a message are not escaped, and a severity without a
    // name prints as NONE.
    const Case cases[] = {
        {kMorning, 42000, base::logging::kInfo, "hello", "2026/03/09 09:05:07.042;INFO;hello"},
        {kMorning, 0, base::logging::kDebug, "x", "2026/03/09 09:05:07.000;DEBUG;x"},
        {1767225599, 999999, base::logging::kError, "late", "2025/12/31 23:59:59.999;ERROR;late"},
        {kMorning, 1000, base::logging::kFatal, "a;b;c", "2026/03/09 09:05:07.001;FATAL;a;b;c"},
        {kMorning, 0, base::logging::kWarning, "", "2026/03/09 09:05:07.000;WARN;"},
        {kMorning, 0, base::logging::kVerbose, "v", "2026/03/09 09:05:07.000;VERB;v"},
        {kMorning, 0, 0, "n", "2026/03/09 09:05:07.000;NONE;n"},
        {kMorning, 0, 7, "n", "2026/03/09 09:05:07.000;NONE;n"},
        {kMorning, 0, -1, "n", "2026/03/09 09:05:07.000;NONE;n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(base::logging::formatLine(recordAt(c.seconds, c.micros, c.severity, c.message)), c.line);
}

TEST_F(LineFormat, YearIsNotPadded) {
    // 0999-01-01 00:00:00 UTC
    EXPECT_EQ(base::logging::formatLine(recordAt(-30641760000LL, 0, base::logging::kInfo, "m")),
              "999/01/01 00:00:00.000;INFO;m");
}

// Each set-up appends the appender once more: the tests share one.
void setUpLoggerOnce() {
    static std::once_flag once;
    std::call_once(once, [] { base::logging::setUp(); });
}

TEST(Logger, DebugIsWrittenVerboseIsDropped) {
    setUpLoggerOnce();
    StdoutCapture capture;
    // Streamed parts are joined without a separator, so this arrives as "shown 5".
    LOG_DEBUG << "shown " << 5;
    LOG_VERB << "hidden";
    LOG_INFO << "also shown";
    const std::string out = capture.text();
    EXPECT_NE(out.find(";DEBUG;shown 5\n"), std::string::npos) << out;
    EXPECT_NE(out.find(";INFO;also shown\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("hidden"), std::string::npos) << out;
}

// Threads that log at the same moment through the logger: every record is
// one whole time-stamped line.
TEST(Logger, RecordsOfThreadsWritingAtOnceArriveAsWholeLines) {
    setUpLoggerOnce();
    constexpr int kThreads = 4;
    constexpr int kLines = 400;
    const std::string captured = test_support::captureLinesOfThreads(
        kThreads, kLines, [](int, const std::string& text) { LOG_INFO << text; });
    // "YYYY/MM/DD hh:mm:ss.mmm;INFO;"
    const std::regex stamp(R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d\.\d{3};INFO;)");
    // regex_match has to cover the whole prefix, so a stamp with pieces of another record around
    // it does not pass.
    const std::vector<std::string> broken = test_support::brokenLines(
        captured, kThreads, kLines, [&](int, const std::string& prefix) { return std::regex_match(prefix, stamp); });
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(broken.empty()) << broken.size() << " broken lines, the first: " << broken.front();
}

TEST(FormatString, FormatsOneTextArgument) {
    EXPECT_EQ(base::logging::formatString("can't open %s!", "a.lua"), "can't open a.lua!");
    EXPECT_EQ(base::logging::formatString("%s", ""), "");
}

TEST(FormatString, LogFormattedErrorWritesAnEngineErrorLine) {
    StdoutCapture capture;
    base::logging::logFormattedError("bad %s", "thing");
    // The whole output is compared: this line carries no time stamp, unlike those of the LOG
    // macros.
    EXPECT_EQ(capture.text(), "error: bad thing\n");
}

}  // namespace
