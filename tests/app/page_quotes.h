#pragma once
// The log texts that the operator's pages (docs/*.md) quote, held to the
// lines the terminal writes. A quote is the text in double quotes that
// begins with a given start on a page line that begins with a given text;
// "..." in it stands for whatever the terminal puts there.
#include <fstream>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/source_dir.h"

namespace process_test {

// The line of a page's table row whose first cell is `name` in backticks
// ("| `oxy.ResSound` | ..."), "" when the page has none.
inline std::string pageRow(const std::string& page, const std::string& name) {
    std::ifstream in(test_support::sourceDir() / "docs" / page, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read docs/" + page);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("| `" + name + "` |", 0) == 0)
            return line;
    return "";
}

inline std::string pageQuote(const std::string& page, const std::string& lineStart, const std::string& quoteStart) {
    std::ifstream in(test_support::sourceDir() / "docs" / page, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read docs/" + page);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(lineStart, 0) != 0)
            continue;
        const size_t at = line.find("\"" + quoteStart);
        if (at == std::string::npos)
            continue;
        const size_t end = line.find('"', at + 1);
        if (end != std::string::npos)
            return line.substr(at + 1, end - at - 1);
    }
    throw std::runtime_error("docs/" + page + " quotes no \"" + quoteStart + "...\" on a line of \"" + lineStart + "\"");
}

// Whether a log line holds the quote: its parts between the "..." in order,
// the first at the start of the line's message (after a logger's
// "...;LEVEL;" prefix when it has one), the last at the line's end.
inline bool lineMatchesQuote(const std::string& line, const std::string& quote) {
    static const std::regex loggerPrefix(R"(^\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}\.\d{3};[A-Z]+;)");
    std::smatch prefix;
    const std::string message =
        std::regex_search(line, prefix, loggerPrefix) ? line.substr(size_t(prefix.length(0))) : line;
    std::vector<std::string> parts;
    for (size_t start = 0;;) {
        const size_t gap = quote.find("...", start);
        parts.push_back(quote.substr(start, gap == std::string::npos ? std::string::npos : gap - start));
        if (gap == std::string::npos)
            break;
        start = gap + 3;
    }
    if (message.rfind(parts.front(), 0) != 0)
        return false;
    size_t at = parts.front().size();
    for (size_t i = 1; i + 1 < parts.size(); ++i) {
        at = message.find(parts[i], at);
        if (at == std::string::npos)
            return false;
        at += parts[i].size();
    }
    const std::string& last = parts.back();
    return parts.size() == 1 ? message == last
                             : message.size() >= at + last.size() && message.compare(message.size() - last.size(), last.size(), last) == 0;
}

}  // namespace process_test
