#pragma once
// The application log's lines as they reach standard output, for as long as
// the object lives.
#include <string>

#include "base/logging.h"
#include "tests/support/stdout_capture.h"

namespace test_support {

struct LogCapture {
    LogCapture() { logger.addAppender(&lines); }
    bool contains(const std::string& part) const { return output.contains(part); }
    std::string text() const { return output.text(); }

    base::logging::Logger logger{base::logging::kDebug};
    base::logging::LineAppender lines;
    StdoutCapture output;
};

}  // namespace test_support
