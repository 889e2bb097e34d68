#pragma once
// The application log's lines as they reach standard output, for as long as
// the object lives.
#include "base/logging.h"
#include "tests/support/stdout_capture.h"

namespace update_test {

struct LogCapture {
    LogCapture() { logger.addAppender(&lines); }
    base::logging::Logger logger{base::logging::kDebug};
    base::logging::LineAppender lines;
    test_support::StdoutCapture output;
};

}  // namespace update_test
