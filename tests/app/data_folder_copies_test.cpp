// A terminal that takes its games from a server keeps what the
// configurations of its runs name and nothing more: a lobby that switches to
// a game of its own bundle, published again under a new main1, leaves the
// lobby's earlier bundle and its changed picture in the data folder until the
// next start, which removes them, while the lobby game's bundle and the
// picture both versions share stay, downloaded once over all the starts.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <string>

#include "tests/app/page_quotes.h"
#include "tests/app/process_runner.h"
#include "tests/app/published_game.h"
#include "tests/support/http/loopback_server.h"
#include "tools/bundle_writer/bundle_content.h"

namespace {

using namespace process_test;

constexpr const char* kPoker = "000000000000d0f0";

// A game whose pictures have arrived before it says so, and switches on.
std::string mainScript(const std::string& says, const std::string& then) {
    return "return function()\n"
           "    local pictures = { oxy.ResAnim(\"/art/back.tga\"), oxy.ResAnim(\"/art/logo.tga\") }\n"
           "    oxy.loader.start()\n"
           "    local told = false\n"
           "    oxy.getAppEvents():addOnUpdate(function()\n"
           "        if told or not oxy.loader.getProgress().loaderReady then return end\n"
           "        told = true\n"
           "        oxy.log('" + says + "')\n" + then +
           "    end)\n"
           "end\n";
}

// The lobby of a version: its own bundle, a picture that changes with the
// version and one that does not, and poker.html naming the poker's bundle.
void writeLobby(const WorkFolder& work, const std::string& main1, uint32_t colour) {
    work.write("lobby/config.html", "main1 = \"" + main1 + "\"\nbuild = \"\"\n");
    work.write("lobby/poker.html", std::string("main1 = \"") + kPoker + "\"\nbuild = \"\"\n");
    work.write("lobby/system/init.lua", "\n");
    work.write("lobby/art/back.tga", bundle_writer::tgaSolid(4, 4, colour));
    work.write("lobby/art/logo.tga", bundle_writer::tgaSolid(4, 4, 0x0000FFFF));
    work.write("lobby/system/main.lua", mainScript("lobby " + main1 + " shown", "        oxy.Run('poker')()\n"));
}

void publish(const WorkFolder& work, const std::string& game) {
    const ProcessResult r = run(work, {game, "published-" + game}, std::chrono::seconds(60), kGameBundleTool);
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    // The server's one folder holds every publication's files; the lobby's
    // config.html is the one served.
    for (const auto& entry : std::filesystem::directory_iterator(work.path() / ("published-" + game)))
        if (game == "lobby" || entry.path().filename() != "config.html")
            std::filesystem::copy_file(entry.path(), work.path() / "served" / entry.path().filename(),
                                       std::filesystem::copy_options::overwrite_existing);
}

// One start: the lobby, then the poker, then a stop. Its output.
std::string runOnce(const WorkFolder& terminal, const std::string& tag) {
    Child child(terminal, {}, "quva", {}, tag);
    const bool played = child.waitForOutput("poker shown", std::chrono::seconds(90));
    child.signal(SIGTERM);
    const ProcessResult r = child.wait();
    EXPECT_TRUE(played) << r.out << r.err;
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    return r.out;
}

TEST(DataFolderCopies, AStartRemovesWhatNoConfigurationOfTheRunsNamesAndKeepsTheLobbyGame) {
    WorkFolder work, terminal;
    std::filesystem::create_directories(work.path() / "served");
    work.write("poker/config.html", std::string("main1 = \"") + kPoker + "\"\nbuild = \"\"\n");
    work.write("poker/system/init.lua", "\n");
    work.write("poker/art/back.tga", bundle_writer::tgaSolid(4, 4, 0x00FF00FF));
    work.write("poker/art/logo.tga", bundle_writer::tgaSolid(4, 4, 0xFFFF00FF));
    work.write("poker/system/main.lua", mainScript("poker shown", ""));
    publish(work, "poker");
    writeLobby(work, "000000000000d0a0", 0xFF0000FF);
    publish(work, "lobby");
    const std::filesystem::path data = terminal.path() / "xdg/D11D59FE/EEFBF3BC3CC0/data";
    // The item copies ("<16 hex digits>.1") in the data folder.
    const auto items = [&] {
        int n = 0;
        for (const auto& entry : std::filesystem::directory_iterator(data))
            n += entry.path().extension() == ".1";
        return n;
    };

    http_test::LoopbackServer server((work.path() / "served").string());
    ASSERT_TRUE(server.started());
    terminal.write("config.local", "data_location = 'http://127.0.0.1:" + std::to_string(server.port()) +
                                       "/files/'\nallow_plain_http = true\n");
    runOnce(terminal, "first");
    const int firstItems = items();
    EXPECT_GE(firstItems, 4) << "each game's two pictures";

    writeLobby(work, "000000000000d0a1", 0xFFFFFFFF);
    publish(work, "lobby");
    const std::string second = runOnce(terminal, "second");
    // The earlier lobby was still what `config` named at this start.
    EXPECT_EQ(countLines(second, "data folder: "), 0) << second;
    EXPECT_TRUE(std::filesystem::exists(data / "000000000000d0a0"));
    EXPECT_EQ(items(), firstItems + 1) << "the changed picture";

    const std::string third = runOnce(terminal, "third");
    // The line the operator's page quotes.
    const std::string quote = pageQuote("operator.md", "\"data folder: ... bundle copies", "data folder: ");
    int said = 0;
    for (const std::string& line : lines(third))
        if (lineMatchesQuote(line, quote)) {
            ++said;
            EXPECT_NE(line.find("data folder: 1 bundle copies and 1 item copies "), std::string::npos) << line;
        }
    EXPECT_EQ(said, 1) << quote << "\n" << third;
    EXPECT_FALSE(std::filesystem::exists(data / "000000000000d0a0"));
    EXPECT_TRUE(std::filesystem::exists(data / "000000000000d0a1"));
    EXPECT_TRUE(std::filesystem::exists(data / kPoker));
    EXPECT_EQ(items(), firstItems);
    // Neither the lobby game's bundle nor any item was fetched twice.
    EXPECT_EQ(server.count(std::string("/files/") + kPoker), 1);
    EXPECT_EQ(server.count("/files/000000000000d0a1"), 1);
    const int fetched = server.count("/files/") - server.count("/files/config.html") -
                        server.count("/files/poker.html") - server.count("/files/000000000000d0") -
                        server.count("/files/app/") - server.count("/files/config/");
    EXPECT_EQ(fetched, firstItems + 1) << "every item once, the earlier lobby's picture too";
}

}  // namespace
