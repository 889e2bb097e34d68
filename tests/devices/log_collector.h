#pragma once
// The process log's lines while one lives, for tests that count reports.
#include <mutex>
#include <string>
#include <vector>

#include "base/logging.h"

namespace devices::testing {

class LogCollector : public base::logging::Appender {
public:
    LogCollector() : _logger(base::logging::kDebug) { _logger.addAppender(this); }

    void write(const base::logging::Record& record) override {
        std::lock_guard<std::mutex> lock(_mutex);
        _lines.push_back(record.message);
    }

    // How many lines contain the text.
    int count(const std::string& text) const {
        std::lock_guard<std::mutex> lock(_mutex);
        int n = 0;
        for (const std::string& line : _lines)
            n += line.find(text) != std::string::npos;
        return n;
    }

private:
    mutable std::mutex _mutex;
    std::vector<std::string> _lines;
    base::logging::Logger _logger;
};

}  // namespace devices::testing
