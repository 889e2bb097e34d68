/*
 * Picks one table out of a markdown text and turns its rows into two maps, one for whole names and
 * one for family prefixes, with the row's yes or no as the value. readSettingsTable waits for the
 * header line, then splits each row with cells, collects the backticked names of the first cell
 * and reads the answer from the last through trimmed. A problem in a row does not stop the
 * reading: it becomes a message in faults beside what could be read.
 */
#include "settings_table.h"

#include <regex>
#include <sstream>

namespace settings_check {
namespace {

std::vector<std::string> cells(const std::string& row) {
    std::vector<std::string> found;
    std::string cell;
    // Starts behind the opening bar, and a cell counts only once a bar closes it: "| `a` | yes |"
    // gives " `a` " and " yes ".
    for (size_t i = 1; i < row.size(); ++i) {
        if (row[i] == '|') {
            found.push_back(cell);
            cell.clear();
        } else {
            cell += row[i];
        }
    }
    return found;
}

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

SettingsTable readSettingsTable(const std::string& markdown) {
    SettingsTable table;
    std::istringstream lines(markdown);
    std::string line;
    int number = 0;
    bool inside = false;
    static const std::regex named("`([^`]+)`");
    while (std::getline(lines, line)) {
        ++number;
        if (!inside) {
            inside = line.rfind("| Setting |", 0) == 0;
            continue;
        }
        if (line.empty() || line[0] != '|')
            break;
        const std::vector<std::string> row = cells(line);
        // A lone cell would have to serve as both the names and the answer.
        if (row.size() < 2)
            continue;
        std::vector<std::string> names;
        for (std::sregex_iterator it(row[0].begin(), row[0].end(), named), end; it != end; ++it)
            names.push_back((*it)[1]);
        if (names.empty())
            continue;
        const std::string key = trimmed(row.back());
        if (key != "yes" && key != "no") {
            table.faults.push_back("line " + std::to_string(number) + ": the key-material cell is '" + key +
                                   "', not yes or no");
            continue;
        }
        for (const std::string& name : names) {
            const size_t placeholder = name.find('<');
            const bool family = placeholder != std::string::npos;
            auto& into = family ? table.families : table.names;
            const std::string entry = family ? name.substr(0, placeholder) : name;
            // emplace never overwrites, so the first row's answer stands. Families collide by
            // prefix: `main1_<a>` and `main1_<b>` both become main1_, and the second is a fault.
            if (!into.emplace(entry, key == "yes").second)
                table.faults.push_back("line " + std::to_string(number) + ": `" + name + "` has a row already");
        }
    }
    if (!inside)
        table.faults.push_back("no table with the header '| Setting | ...'");
    return table;
}

}  // namespace settings_check
