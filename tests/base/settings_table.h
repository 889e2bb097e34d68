#pragma once
// The table of docs/settings.md: the rows under its header line
// ("| Setting | ..."), up to the first line that is not a table row. A row's
// first cell names its settings in backticks ("`screenW`"; "`main1_<percent>`"
// names the family of settings that begin with "main1_"); its last cell says
// whether they are key material, "yes" or "no". Rows whose first cell names
// nothing (the groups' headings, the separator) are skipped.
#include <map>
#include <string>
#include <vector>

namespace settings_check {

struct SettingsTable {
    // Setting name -> whether its row says it is key material.
    std::map<std::string, bool> names;
    // Family prefix -> the same.
    std::map<std::string, bool> families;
    // Rows that could not be read, and names listed twice.
    std::vector<std::string> faults;
};

SettingsTable readSettingsTable(const std::string& markdown);

}  // namespace settings_check
