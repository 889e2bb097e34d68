// The settings page (docs/settings.md) is held to the code: every setting
// the terminal reads from the parameter store has its row, every row is a
// setting the terminal reads, and the key-material column is the key
// settings' table. The reads are found in the sources (setting_reads.h), the
// hidden names decoded by the store's own built-in settings.
#include <gtest/gtest.h>

#include "base/key_settings.h"
#include "base/params_settings.h"
#include "setting_reads.h"
#include "settings_table.h"
#include "tests/support/source_dir.h"

namespace {

using settings_check::findSettingReads;
using settings_check::readSettingsTable;
using settings_check::SourceFiles;

// Each entry brings its own line feed and indent, so the list stands below the message it is
// appended to, and an empty list adds nothing.
std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += "\n  " + line;
    return text;
}

std::string pageText() { return settings_check::fileText(test_support::sourceDir() / "docs" / "settings.md"); }

// The settings the store is made with in these cases: readable hidden names.
base::ParamsSettings caseSettings() {
    // Three different names, so that a case shows which hidden getter led to which setting; the
    // expected family t_text_ is the name with "_" added.
    base::ParamsSettings s;
    s.locationName = "t_location";
    s.urlTemplateName = "t_template";
    s.hiddenTextName = "t_text";
    return s;
}

// The smallest key reader the finder accepts: one row in the form its table pattern wants, and a
// read of key.name, which is passed over in this file only. Were it not, every case below would
// count one fault more.
const char* const kKeyTable = R"(constexpr KeySetting kKeySettings[] = {
    {"t_key", 4, 32, [](const Words& w, ParamsSettings& s) {}},
};
bool keyWords(VekParams& store, const KeySetting& key) { return store.has(key.name); }
)";

// Drops the file paths the finder keeps beside the names, so that the cases can compare plain
// sets.
template <class Map>
std::set<std::string> keysOf(const Map& map) {
    std::set<std::string> keys;
    for (const auto& entry : map)
        keys.insert(entry.first);
    return keys;
}

// Each case is a small file put beside the key reader. The sets are compared whole, so a name
// found where none should be fails a case just as a missing one does.
TEST(SettingReadsFinder, NamesTheSettingOfEveryFormOfRead) {
    struct Case {
        const char* what;
        const char* source;  // one file beside the key reader
        std::set<std::string> names;
        std::set<std::string> families;
        size_t faults;
    };
    // Most sources mention VekParams in a comment, which is enough to have the file read. The two
    // that do not mention it test the other way in: s->getString("c", "") has a text in first
    // place and counts, while getFloat(map, "x", 0) and args.has() do not. Functions begin at
    // column 0 because the finder looks for the head of a helper there.
    const Case cases[] = {
        {"a text", "// VekParams\nvoid f(base::VekParams& p) { p.getInt(\"a\", 1); p.getBoolOpt(\"b\", flag); }\n",
         {"a", "b"}, {}, 0},
        {"a read through a pointer, in a file that does not name the store",
         "void f() { auto s = current(); s->getString(\"c\", \"\"); if (s->has(\"d\")) {} }\n", {"c", "d"}, {}, 0},
        {"a text and more: a family", "// VekParams\nvoid f() { getString(\"main1_\" + std::to_string(n), \"\"); }\n",
         {}, {"main1_"}, 0},
        {"a constant", "// VekParams\nconstexpr const char* kName = \"e\";\nvoid f() { s.getBool(base::kName, false); }\n",
         {"e"}, {}, 0},
        {"a helper given the name",
         "// VekParams\nint get(VekParams& p, const char* name, int d) {\n    return p.getInt(name, d);\n}\n"
         "void f(VekParams& p) { get(p, \"g\", 1); get(p, \"h\", 2); }\n",
         {"g", "h"}, {}, 0},
        {"a helper given what is no name",
         "// VekParams\nstd::string text(const char* name) {\n    return s->getString(name, \"\");\n}\n"
         "void f(const char* n) { text(n); }\n",
         {}, {}, 1},
        {"a name the check cannot know", "// VekParams\nvoid f() { std::string n = g(); s->getInt(n, 0); }\n", {}, {}, 1},
        {"a name built otherwise", "// VekParams\nvoid f() { s->getInt(prefix() + \"x\", 0); }\n", {}, {}, 1},
        {"a read in a comment or a text is none",
         "// VekParams: getInt(\"old\", 1)\nconst char* t = \"getInt(\\\"old\\\", 1)\";\n/* has(\"gone\") */\n", {}, {}, 0},
        {"the hidden getters: index 0 reads the name, another the family too",
         "// VekParams\nvoid f() { p.getServerUrlTemplate(0); p.getHiddenString(i); p.getHiddenLocation(true, &l, 0); }\n",
         {"t_template", "t_text", "t_location"}, {"t_text_"}, 0},
        {"a location of any index", "// VekParams\nvoid f() { p.getHiddenLocation(true, &l, index); }\n",
         {"t_location"}, {"t_location_"}, 0},
        {"getters of another kind of object, in a file that does not read the store",
         "float x = getFloat(map, \"x\", 0);\nbool more = args.has();\n", {}, {}, 0},
    };
    for (const Case& c : cases) {
        const SourceFiles files = {{settings_check::kKeyReader, kKeyTable}, {"lib/reader.cpp", c.source}};
        const settings_check::SettingReads reads = findSettingReads(files, caseSettings());
        EXPECT_EQ(keysOf(reads.names), c.names) << c.what;
        EXPECT_EQ(keysOf(reads.families), c.families) << c.what;
        EXPECT_EQ(reads.faults.size(), c.faults) << c.what << joined(reads.faults);
        // The key names come from the table alone, so they must be the same whatever the other
        // file reads.
        EXPECT_EQ(reads.keyNames, std::set<std::string>{"t_key"}) << c.what;
    }
}

// The file is there but has no table row. Its read of key.name is passed over in the key reader,
// so the single fault expected is the one for the empty table.
TEST(SettingReadsFinder, AKeyReaderWithoutItsTableIsAFault) {
    const settings_check::SettingReads reads =
        findSettingReads({{settings_check::kKeyReader, "bool f(VekParams& s) { return s.has(key.name); }\n"}},
                         caseSettings());
    EXPECT_TRUE(reads.keyNames.empty());
    EXPECT_EQ(reads.faults.size(), 1u) << joined(reads.faults);
}

TEST(SettingsTableReader, ReadsTheNamesAndTheKeyColumnOfTheRows) {
    // The texts in backquotes before the table and after the blank line that ends it must not
    // become rows, nor must the group line or the `other` in a description. The form
    // `main1_<percent>` stands for the family main1_.
    const settings_check::SettingsTable table = readSettingsTable(
        "Intro `not_a_row`.\n\n"
        "| Setting | Type | Default | What it changes | Set in | Key material |\n"
        "|---|---|---|---|---|---|\n"
        "| **Group** | | | | | |\n"
        "| `plain` | integer | 1 | what `other` does | C L | no |\n"
        "| `secret` | text | built in | a key | L | yes |\n"
        "| `main1_<percent>` | text | \"\" | the family | C | no |\n"
        "| `twice` | text | | | | no |\n"
        "| `twice` | text | | | | no |\n"
        "| `odd` | text | | | | maybe |\n"
        "\n| `after` | text | | | | no |\n");
    // The flag is the key-material cell, true for yes. A repeated name keeps one entry, and `odd`,
    // whose cell is neither yes nor no, gets none; the repeat and that cell make up the two
    // faults.
    EXPECT_EQ(table.names, (std::map<std::string, bool>{{"plain", false}, {"secret", true}, {"twice", false}}));
    EXPECT_EQ(table.families, (std::map<std::string, bool>{{"main1_", false}}));
    EXPECT_EQ(table.faults.size(), 2u) << joined(table.faults);
    // A page without a table is a fault of its own, so it cannot pass for a table with no rows.
    EXPECT_EQ(readSettingsTable("no table here\n").faults.size(), 1u);
}

// Compares the page with the sources in both directions. The built-in settings are needed here, as
// the hidden getters' names come from them and not from the source texts.
TEST(SettingsPage, EverySettingTheTerminalReadsHasItsRowAndEveryRowIsRead) {
    const settings_check::SettingReads reads =
        findSettingReads(settings_check::productSources(test_support::sourceDir()), base::ParamsSettings::builtIn());
    const settings_check::SettingsTable table = readSettingsTable(pageText());
    // Faults stop the test before the comparison: a read that could not be named, or a row that
    // could not be taken in, would make the lists below incomplete and their differences
    // misleading.
    ASSERT_TRUE(reads.faults.empty()) << "reads whose setting the check cannot name:" << joined(reads.faults);
    ASSERT_TRUE(table.faults.empty()) << "docs/settings.md:" << joined(table.faults);

    std::vector<std::string> missing;
    for (const auto& [name, file] : reads.names)
        if (!table.names.count(name))
            missing.push_back("`" + name + "` (read in " + file + ")");
    // Key settings are read through their table and not by a text in a getter call, so they are
    // held to the page separately from the names above.
    for (const std::string& name : reads.keyNames)
        if (!table.names.count(name))
            missing.push_back("`" + name + "` (a key setting of " + settings_check::kKeyReader + ")");
    for (const auto& [prefix, file] : reads.families)
        if (!table.families.count(prefix))
            missing.push_back("`" + prefix + "<...>` (read in " + file + ")");
    // An EXPECT and not an ASSERT, so that one run also reports the rows nobody reads.
    EXPECT_TRUE(missing.empty()) << "settings without their row in docs/settings.md:" << joined(missing);

    std::vector<std::string> unread;
    // A row is justified by either source, a getter call or the key table; only a name in neither
    // is listed.
    for (const auto& entry : table.names)
        if (!reads.names.count(entry.first) && !reads.keyNames.count(entry.first))
            unread.push_back("`" + entry.first + "`");
    for (const auto& entry : table.families)
        if (!reads.families.count(entry.first))
            unread.push_back("`" + entry.first + "<...>`");
    EXPECT_TRUE(unread.empty()) << "rows of docs/settings.md for settings the terminal does not read:"
                                << joined(unread);
}

// Goes by the page's rows, so a key setting without a row does not show up here; the test above
// catches that.
TEST(SettingsPage, TheKeyMaterialColumnIsTheKeySettingsTable) {
    const settings_check::SettingsTable table = readSettingsTable(pageText());
    std::vector<std::string> wrong;
    for (const auto& [name, key] : table.names)
        if (key != base::isKeySetting(name))
            wrong.push_back("`" + name + "` says " + (key ? "yes" : "no"));
    // base::isKeySetting is asked about one full name, which a family prefix is not, so a family
    // row marked yes is wrong whatever its prefix.
    for (const auto& [prefix, key] : table.families)
        if (key)
            wrong.push_back("`" + prefix + "<...>` says yes; a key setting has one name");
    EXPECT_TRUE(wrong.empty()) << "key-material cells that are not base::isKeySetting:" << joined(wrong);
}

}  // namespace
