#pragma once
// The rows of docs/lua-api.md. Every table whose header line begins
// "| Name | Kind | Worlds |" holds rows of five cells:
//
//   | `oxy.Actor:setX` | method | main | `(x)` → the actor | — |
//
// the name in backticks, its kind (as the name walk says it:
// tests/app/lua_api/walk_names.lua), the worlds that have it ("main", "thread"
// or "both"), how it is called and what it gives, and what makes it fail. A
// "|" inside a cell is written "\|". A table ends at the first line that is
// not a table row.
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/source_dir.h"

namespace lua_api_check {

// The text of docs/lua-api.md.
inline std::string apiPageText() {
    std::ifstream in(test_support::sourceDir() / "docs" / "lua-api.md", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct PageRow {
    std::string kind;
    std::string worlds;
    // The cells "Call → result" and "Errors", as written.
    std::string call;
    std::string errors;
};

struct PageTable {
    std::map<std::string, PageRow> rows;
    // Rows that could not be read and names given twice, with their lines.
    std::vector<std::string> faults;
};

// The cells of a table line, trimmed; "\|" stays inside its cell.
inline std::vector<std::string> tableCells(const std::string& line) {
    std::vector<std::string> cells;
    std::string cell;
    for (size_t i = 1; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '|') {
            cell += "\\|";
            ++i;
        } else if (line[i] == '|') {
            cells.push_back(cell);
            cell.clear();
        } else {
            cell += line[i];
        }
    }
    for (std::string& c : cells) {
        const size_t first = c.find_first_not_of(' ');
        const size_t last = c.find_last_not_of(' ');
        c = first == std::string::npos ? "" : c.substr(first, last - first + 1);
    }
    return cells;
}

inline PageTable readApiPage(const std::string& markdown) {
    PageTable page;
    std::istringstream lines(markdown);
    std::string line;
    int number = 0;
    bool inTable = false;
    while (std::getline(lines, line)) {
        ++number;
        const std::string where = "line " + std::to_string(number) + ": " + line;
        if (line.empty() || line[0] != '|') {
            inTable = false;
            continue;
        }
        const std::vector<std::string> cells = tableCells(line);
        if (!inTable) {
            inTable = cells.size() >= 3 && cells[0] == "Name" && cells[1] == "Kind" && cells[2] == "Worlds";
            if (inTable && cells.size() != 5)
                page.faults.push_back(where + " (a table of names has five columns)");
            continue;
        }
        if (line.rfind("|---", 0) == 0)
            continue;
        const std::string& name = cells.empty() ? "" : cells[0];
        if (cells.size() != 5 || name.size() < 3 || name.front() != '`' || name.back() != '`' ||
            name.find('`', 1) != name.size() - 1) {
            page.faults.push_back(where + " (five cells, the first a name in backticks)");
            continue;
        }
        if (cells[2] != "main" && cells[2] != "thread" && cells[2] != "both")
            page.faults.push_back(where + " (worlds: main, thread or both)");
        if (cells[3].empty())
            page.faults.push_back(where + " (how it is called is missing)");
        std::string bare = name.substr(1, name.size() - 2);
        // Markdown drops one space on each side of a code span that has
        // both: a name may be padded so, where a word before it must not
        // touch it.
        if (bare.size() > 2 && bare.front() == ' ' && bare.back() == ' ')
            bare = bare.substr(1, bare.size() - 2);
        if (!page.rows.emplace(bare, PageRow{cells[1], cells[2], cells[3], cells[4]}).second)
            page.faults.push_back(where + " (a second row of `" + bare + "`)");
    }
    return page;
}

}  // namespace lua_api_check
