// Two installations of one user share the one data folder: the second
// process, of another program folder, is not refused by the single-instance
// lock, so it is refused the folder's accounting memory and the files kept
// beside it. It starts and runs, is told every booking and image save
// refused, and says why, naming the process that keeps the folder; its own
// store, of its own identity, works. What the first was told is booked is
// what the next start finds.
#include <gtest/gtest.h>

#include "tests/app/page_quotes.h"
#include "tests/app/process_runner.h"

namespace {

using namespace process_test;

// The role each run plays is in the file "role" when it starts.
const char* const kRolesScript =
    "local role = io.open('role'):read('a')\n"
    "if role == 'first' then\n"
    "  local told = 0\n"
    "  io.open('first-ready', 'w'):close()\n"
    "  local start = os.time()\n"
    "  while not io.open('go') and os.time() - start < 60 do\n"
    "    if sram.incCredit(1, sram.CreditFrom.key) then told = told + 1 end\n"
    "    oxy.sleep(10)\n"
    "  end\n"
    "  if sram.incCredit(1, sram.CreditFrom.key) then told = told + 1 end\n"
    "  oxy.log('first told ', told)\n"
    "elseif role == 'second' then\n"
    "  local told = 0\n"
    "  for i = 1, 20 do\n"
    "    if sram.incCredit(1, sram.CreditFrom.key) then told = told + 1 end\n"
    "  end\n"
    "  local image = oxy.flat_memory.Storage('shared.img')\n"
    "  image:create('uint32')\n"
    "  local loaded = image:load()\n"
    "  local saved = image:save()\n"
    "  local stored = oxy.Cookie.save({n = 2}) and oxy.Cookie.load().n\n"
    "  oxy.log('second told ', told, ' loaded=', tostring(sram.loaded()), ' error=', tostring(sram.getErrorState()),"
    "          ' image load=', tostring(loaded), ' image save=', tostring(saved), ' store=', tostring(stored))\n"
    "else\n"
    "  oxy.log('next start: credit=', sram.getCredit(), ' loaded=', tostring(sram.loaded()))\n"
    "end\n"
    "oxy.Run('_exit')()";

TEST(ProcessDataFolderHold, ASecondInstallationOfTheUserIsRefusedTheMemoryAndNamed) {
    WorkFolder folder;
    writeScriptTree(folder, kRolesScript);
    const fs::path first = installProgram(folder, "first-installation");
    const fs::path second = installProgram(folder, "second-installation");

    folder.write("role", "first");
    Child firstRun(folder, {}, first.string(), {}, "first");
    ASSERT_TRUE(waitForFile(folder.path() / "first-ready")) << folder.read("first.out") << folder.read("first.err");

    folder.write("role", "second");
    Child secondRun(folder, {}, second.string(), {}, "second");
    const ProcessResult refused = secondRun.wait();
    EXPECT_EQ(refused.exitCode, 0) << refused.out << refused.err;
    EXPECT_EQ(
        countLines(refused.out, "second told 0 loaded=false error=1 image load=false image save=false store=2"), 1)
        << refused.out;
    // Named, in the words of the page, with the process that keeps the folder.
    const std::string quote = pageQuote("operator.md", "removes none of the folder's temporary files.", "the data folder ... is kept by");
    int named = 0;
    for (const std::string& line : lines(refused.out))
        named += lineMatchesQuote(line, quote) && line.find(first.string()) != std::string::npos ? 1 : 0;
    EXPECT_EQ(named, 1) << quote << "\n" << refused.out;
    EXPECT_FALSE(folder.exists("xdg/D11D59FE/EEFBF3BC3CC0/shared.img")) << "the second process wrote an image";

    folder.write("go", "");
    const ProcessResult ended = firstRun.wait();
    EXPECT_EQ(ended.exitCode, 0) << ended.out << ended.err;
    int told = -1;
    for (const std::string& line : lines(ended.out))
        if (const size_t at = line.find("first told "); at != std::string::npos)
            told = std::stoi(line.substr(at + 11));
    ASSERT_GT(told, 0) << ended.out;

    folder.write("role", "count");
    const ProcessResult next = run(folder, {}, std::chrono::seconds(60), second.string());
    EXPECT_EQ(next.exitCode, 0) << next.out << next.err;
    EXPECT_EQ(countLines(next.out, "next start: credit=" + std::to_string(told) + " loaded=true"), 1)
        << "told " << told << "\n" << next.out;
}

}  // namespace

namespace {

// A top screen's process (`top_screen_server` set) beside the game, started
// before it: it never keeps the data folder, so the game, started second,
// keeps the accounting memory and books; each keeps its own store, which
// works beside the other's, and the top screen is refused every booking and
// image save, saying so once in the words of the page.
TEST(ProcessDataFolderHold, ATopScreenStartedFirstLeavesTheMemoryToTheGameAndKeepsItsOwnStore) {
    WorkFolder folder;
    writeScriptTree(folder,
                    "local role = io.open('role'):read('a')\n"
                    "if role == 'top' then\n"
                    "  local saved = oxy.Cookie.save({who = 'top'})\n"
                    "  io.open('top-ready', 'w'):close()\n"
                    "  local start = os.time()\n"
                    "  while not io.open('go') and os.time() - start < 60 do oxy.sleep(10) end\n"
                    "  local image = oxy.flat_memory.Storage('shared.img')\n"
                    "  image:create('uint32')\n"
                    "  oxy.log('top: saved=', tostring(saved), ' cookie=', tostring(oxy.Cookie.load().who),"
                    "          ' booked=', tostring(sram.incCredit(1, sram.CreditFrom.key)),"
                    "          ' image save=', tostring(image:save()))\n"
                    "elseif role == 'game' then\n"
                    "  local booked = sram.incCredit(5, sram.CreditFrom.key)\n"
                    "  oxy.log('game: booked=', tostring(booked), ' saved=', tostring(oxy.Cookie.save({who = 'game'})),"
                    "          ' cookie=', tostring(oxy.Cookie.load().who))\n"
                    "else\n"
                    "  oxy.log('next: credit=', sram.getCredit(), ' cookie=', tostring(oxy.Cookie.load().who))\n"
                    "end\n"
                    "oxy.Run('_exit')()");
    // The top screen's configuration is "config-2" by default.
    folder.write("config-2.html", folder.read("config.html"));

    folder.write("role", "top");
    Child top(folder, {"top_screen_server='top1'"}, "quva", {}, "top");
    ASSERT_TRUE(waitForFile(folder.path() / "top-ready")) << folder.read("top.out") << folder.read("top.err");

    folder.write("role", "game");
    const ProcessResult game = run(folder, {});
    EXPECT_EQ(game.exitCode, 0) << game.out << game.err;
    EXPECT_EQ(countLines(game.out, "game: booked=true saved=true cookie=game"), 1) << game.out;

    folder.write("go", "");
    const ProcessResult ended = top.wait();
    EXPECT_EQ(ended.exitCode, 0) << ended.out << ended.err;
    EXPECT_EQ(countLines(ended.out, "top: saved=true cookie=top booked=false image save=false"), 1) << ended.out;
    const std::string quote =
        pageQuote("operator.md", "At its start a top screen's process", "the data folder ... is the game's");
    int said = 0;
    for (const std::string& line : lines(ended.out))
        said += lineMatchesQuote(line, quote) ? 1 : 0;
    EXPECT_EQ(said, 1) << quote << "\n" << ended.out;
    EXPECT_FALSE(folder.exists("xdg/D11D59FE/EEFBF3BC3CC0/shared.img")) << "the top screen wrote an image";

    folder.write("role", "next");
    const ProcessResult next = run(folder, {});
    EXPECT_EQ(next.exitCode, 0) << next.out << next.err;
    EXPECT_EQ(countLines(next.out, "next: credit=5 cookie=game"), 1) << next.out;
}

}  // namespace
