// Lua in the terminal's script worlds against Debian's stock interpreter:
// the same small scripts (tests/app/stock_lua/scripts/rows.lua, one row
// each) run under lua5.4 and in every world the terminal runs a script in,
// and each row gives what the stock interpreter gives, but for the few
// differences the terminal keeps on purpose, which docs/lua-api.md states
// in the rows of what they change and which are expected here as stated.
//
// The stock run has the fixture's folders on its module path, with Lua's
// "./?/init.lua": Lua's own require looks there, the terminal's beside the
// calling script first.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/app/process_runner.h"
#include "tests/app/published_game.h"

namespace {

using namespace process_test;

const std::map<std::string, std::string> kEnvironment = {
    {"LUA_PATH", "./?.lua;./?/init.lua;./sub/?.lua"},
    {"STOCK_LUA_C_MODULE", STOCK_LUA_C_MODULE},
};

fs::path fixture() { return sourceDir() / "tests/app/stock_lua/scripts"; }

// The rows a run printed, by name.
std::map<std::string, std::string> rowsOf(const std::string& out) {
    std::map<std::string, std::string> rows;
    for (const std::string& line : lines(out)) {
        if (line.rfind("row ", 0) != 0)
            continue;
        const size_t colon = line.find(": ");
        if (colon != std::string::npos)
            rows[line.substr(4, colon - 4)] = line.substr(colon + 2);
    }
    return rows;
}

// What the terminal's script worlds give where they differ from the stock
// interpreter on purpose. The configuration scripts run in a Lua state of
// the stock library's own (its require, math.random and utf8), so there
// only the C library differs.
struct Kept {
    const char* row;
    const char* inScriptWorlds;
    bool inConfiguration;
};
const std::vector<Kept> kKept = {
    // Modules are kept under their resolved paths: "/m", not "m", and
    // "/deep/mod" for both of its spellings.
    {"cleared entry loads again", "true, false", false},
    {"two spellings of one module", "true, true", false},
    // A module's file is named by its path in the game, not by Lua's "./".
    {"loader's arguments and require's second result", "true, \"args\", \"/args.lua\", \"/args.lua\"", false},
    // Chunks are named by their paths without "@", as every script the host runs.
    {"error's chunk name", "true, \"[string \"/broken.lua\"]:3: at three\"", false},
    // math.random draws from the terminal's generator, which no script seeds.
    {"math.randomseed", "true, false", false},
    // The host's utf8 counts a lax length without decoding; Lua's own is
    // require("utf8").
    {"utf8.len lax", "true, 3", false},
    // No native code is reachable from a script, nor from a configuration.
    {"C library", "false, \"package.loadlib: no native library can be loaded in a script world\"", true},
};

std::string expected(const std::map<std::string, std::string>& stock, const std::string& row, bool configuration) {
    for (const Kept& kept : kKept)
        if (row == kept.row && (!configuration || kept.inConfiguration))
            return kept.inScriptWorlds;
    return stock.at(row);
}

std::map<std::string, std::string> stockRows() {
    WorkFolder work;
    work.copyFrom(fixture());
    const ProcessResult r = run(work, {"rows.lua"}, std::chrono::seconds(60), "/usr/bin/lua5.4", kEnvironment);
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(countLines(r.out, "rows done"), 1) << r.out << r.err;
    return rowsOf(r.out);
}

struct StockWorld {
    const char* name;
    const char* mainBody;         // system/main.lua's function
    const char* configExtra = "";  // after the configuration's settings
};

const std::vector<StockWorld> kFolderWorlds = {
    {"a game, by dofile", "dofile('rows.lua')\nos.exit(0)"},
    {"a game, by require", "require('/rows')\nos.exit(0)"},
    {"a script thread", "oxy.os.Thread('/rows_thread')"},
    {"the service screen",
     "local screen = oxy.ImGuiActor():setParent(oxy.getStage())\n"
     "screen:setRender(function()\n"
     "  screen:setRender(nil)\n"
     "  require('/rows')\n"
     "  os.exit(0)\n"
     "end)"},
    {"a configuration script", "os.exit(0)", "dofile('rows.lua')\n"},
};

// `own`: rows that this world gives otherwise still, "" for a row it cannot run.
void expectRows(const std::string& world, const ProcessResult& r, const std::map<std::string, std::string>& stock,
                bool configuration, const std::map<std::string, std::string>& own = {}) {
    ASSERT_FALSE(r.timedOut) << world << "\n" << r.out << r.err;
    EXPECT_EQ(r.exitCode, 0) << world << "\n" << r.out << r.err;
    EXPECT_EQ(countLines(r.out, "rows done"), 1) << world << "\n" << r.out << r.err;
    const auto rows = rowsOf(r.out);
    for (const auto& [row, stockResult] : stock) {
        const auto ownResult = own.find(row);
        if (ownResult != own.end() && ownResult->second.empty())
            continue;
        const auto found = rows.find(row);
        ASSERT_NE(found, rows.end()) << world << ": no row " << row << "\n" << r.out;
        EXPECT_EQ(found->second, ownResult != own.end() ? ownResult->second : expected(stock, row, configuration))
            << world << ": " << row;
    }
}

TEST(ProcessStockLua, EachRowGivesWhatTheStockInterpreterGivesInEveryWorldButWhatIsKeptOnPurpose) {
    const auto stock = stockRows();
    ASSERT_EQ(stock.size(), 28u);
    for (const Kept& kept : kKept)
        EXPECT_NE(stock.at(kept.row), kept.inScriptWorlds) << kept.row << " is no difference";

    for (const StockWorld& world : kFolderWorlds) {
        WorkFolder work;
        work.copyFrom(fixture());
        writeScriptTree(work, world.mainBody, "", world.configExtra);
        work.write("rows_thread.lua", "require('/rows')\nos.exit(0)\n");
        const ProcessResult r = run(work, {}, std::chrono::seconds(120), "quva", kEnvironment);
        expectRows(world.name, r, stock, std::string(world.configExtra) != "");
    }

    // From a published bundle, whose scripts are no files that dofile could
    // read, and which holds no script that does not compile.
    WorkFolder work;
    fs::create_directories(work.path() / "game");
    fs::copy(fixture(), work.path() / "game", fs::copy_options::recursive);
    fs::remove(work.path() / "game/unfinished.lua");
    writeText(work.path() / "game/config.html", "main1 = \"000000000000a1a1\"\nbuild = \"\"\n");
    writeText(work.path() / "game/system/init.lua", "\n");
    writeText(work.path() / "game/rows_thread.lua", "require('/rows')\nos.exit(0)\n");
    const std::map<std::string, std::string> inABundle = {
        {"require beside a dofile'd script", "false, \"cannot open sub/c.lua: No such file or directory\""},
        {"module that does not compile", ""}};
    for (const StockWorld& world : kFolderWorlds) {
        if (std::string(world.configExtra) != "" || std::string(world.mainBody).find("dofile") != std::string::npos)
            continue;
        writeText(work.path() / "game/system/main.lua", "return function()\n" + std::string(world.mainBody) + "\nend\n");
        // Each world published over the last under one name: a terminal
        // that reads the folder itself (--local) takes each.
        const ProcessResult published =
            run(work, {"--local", "game", "published"}, std::chrono::seconds(60), kGameBundleTool);
        ASSERT_EQ(published.exitCode, 0) << published.out << published.err;
        WorkFolder terminal;
        terminal.copyFrom(work.path() / "published");
        const ProcessResult r = run(terminal, {}, std::chrono::seconds(120), "quva", kEnvironment);
        expectRows(std::string(world.name) + ", from a published bundle", r, stock, false, inABundle);
    }
}

}  // namespace
