// A terminal whose configuration's server is away at its start: it shows
// the message page of its working folder (or an empty stage without one),
// says once what failed, downloads the configuration again after a pause,
// and runs the game once the server is back, as the same process.
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <map>
#include <regex>
#include <thread>

#include "tests/app/process_runner.h"
#include "tests/app/silent_server.h"
#include "tests/support/http/loopback_server.h"
#include "tests/support/manual_blocks.h"

namespace {

using namespace process_test;

// The game the server's configuration names: plain scripts of the working
// folder, so that the test sees the game's world begin.
void writeGame(const WorkFolder& terminal,
               const std::string& main = "return function(name) oxy.log('game world up: ', name) oxy.Run('_exit')() end\n") {
    terminal.write("system/init.lua", "\n");
    terminal.write("system/init_debug.lua", "\n");
    terminal.write("system/main.lua", main);
}

void writeServedConfiguration(const WorkFolder& served) {
    served.write("config.html", "main1 = '/game/main'\nbuild = 'debug'\n");
}

// Replaces every `from` in `text` with `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The message page as the operator's page makes it: a game folder of its
// own, with the page's configuration and main script, published and copied
// into the working folder by the page's own commands (only the folders and
// the tool's place are this test's). Its first script watches the pictures
// the page asks for and says when one has arrived, read from the working
// folder.
void writeMessagePage(const WorkFolder& terminal) {
    WorkFolder work;
    work.write("message/config.html", test_support::manualBlock("operator.md", "operator-message-page"));
    work.write("message/system/main.lua", test_support::manualBlock("operator.md", "operator-message-main"));
    work.write("message/system/init.lua",
               "local make = oxy.ResAnim\n"
               "oxy.ResAnim = function(...)\n"
               "    local picture = make(...)\n"
               "    local said = false\n"
               "    oxy.getAppEvents():addOnUpdate(function()\n"
               "        local w = picture:getFrame(1):getW()\n"
               "        if not said and w > 0 then\n"
               "            said = true\n"
               "            oxy.log('message page: picture ', w, ' wide')\n"
               "        end\n"
               "    end)\n"
               "    return picture\n"
               "end\n");
    const fs::path game = sourceDir() / "examples/first_game";
    fs::create_directories(work.path() / "message/art");
    fs::copy_file(game / "art/ship.png", work.path() / "message/art/closed.png");
    fs::copy(game / "fonts", work.path() / "message/fonts");
    std::string commands = test_support::manualBlock("operator.md", "operator-message-publish");
    commands = replaced(commands, "make_game_bundle ", programPath("../tools/make_game_bundle").string() + " ");
    commands = replaced(commands, "~/message_page", (work.path() / "message").string());
    commands = replaced(commands, "/srv/message_page", (work.path() / "published").string());
    commands = replaced(commands, "/srv/terminal", terminal.path().string());
    const ProcessResult published =
        run(work, {"-e", "-c", commands}, std::chrono::seconds(60), "/bin/sh");
    ASSERT_EQ(published.exitCode, 0) << commands << published.out << published.err;
    ASSERT_TRUE(terminal.exists("local_message.html")) << commands;
    ASSERT_FALSE(terminal.exists("config.html")) << commands;
}

// Waits until the terminal's output holds `count` lines with the text.
bool waitForLines(const WorkFolder& terminal, const std::string& text, int count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (countLines(terminal.read("run.out"), text) < count) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::string serverUrl(uint16_t port, const std::string& path) {
    return "http://127.0.0.1:" + std::to_string(port) + path;
}

std::string outageLine(const std::string& url, const std::string& cause) {
    return "the configuration's server is away: the configuration " + url + " is not downloaded: " + cause;
}

// A message page whose bundle is not there cannot be shown: the screen
// stays empty as without one, one line says what is missing, and the
// terminal goes on as it does without the page.
TEST(ProcessOutage, TheTerminalComesBackByItselfWhenItsServerDoes) {
    enum class Page { Shown, Missing, WithoutItsBundle };
    for (const Page kind : {Page::Shown, Page::Missing, Page::WithoutItsBundle}) {
        const bool page = kind == Page::Shown;
        SCOPED_TRACE(page ? "with the message page" : kind == Page::Missing ? "without it" : "without its bundle");
        WorkFolder terminal;
        WorkFolder served;
        writeGame(terminal);
        writeServedConfiguration(served);
        if (page)
            writeMessagePage(terminal);
        if (kind == Page::WithoutItsBundle)
            terminal.write("local_message.html", "main1 = \"00000000000b0b1e\"\nbuild = \"\"\n");
        const uint16_t port = freePort();
        const std::string base = "http://127.0.0.1:" + std::to_string(port) + "/files/";
        terminal.write("config.local",
                       "data_location = '" + base + "'\nallow_plain_http = true\nconfig_retry_seconds = 1\n");
        Child child(terminal, {});
        const std::string line = outageLine(base + "config.html", "connection refused or server unreachable");
        ASSERT_TRUE(child.waitForOutput(line)) << terminal.read("run.out");
        if (page) {
            ASSERT_TRUE(child.waitForOutput("message page: picture 64.0 wide")) << terminal.read("run.out");
            // The page's line is drawn whole in the page's letters.
            EXPECT_EQ(countLines(terminal.read("run.out"), "has no glyph for"), 0) << terminal.read("run.out");
            EXPECT_EQ(countLines(terminal.read("run.out"), "message page: warning 1: the configuration " + base +
                                                               "config.html is not downloaded: connection refused"),
                      1);
        }
        // A try after the outage began: the terminal goes on trying.
        ASSERT_TRUE(waitForLines(terminal, ";ERROR;the configuration " + base + "config.html is not downloaded", 2))
            << terminal.read("run.out");
        http_test::LoopbackServer server(served.path().string(), port);
        ASSERT_TRUE(server.started());
        const ProcessResult r = child.wait(std::chrono::seconds(120));
        ASSERT_FALSE(r.timedOut) << r.out;
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        EXPECT_EQ(countLines(r.out, "game world up: /game/main"), 1) << r.out;
        EXPECT_EQ(countLines(r.out, "the configuration's server answers again: the terminal starts again in place"),
                  1)
            << r.out;
        EXPECT_EQ(countLines(r.err, line), 1) << r.err;
        EXPECT_EQ(countLines(r.err, kind == Page::Missing ? "there is no message page to show it (local_message.html "
                                                            "is not in the working folder)"
                                                          : "local_message.html shows it"),
                  1)
            << r.err;
        EXPECT_EQ(countLines(r.err, "the message page cannot be shown: local_message.html is there, but its bundle "
                                    "'00000000000b0b1e' did not load; the screen stays empty"),
                  kind == Page::WithoutItsBundle ? 1 : 0)
            << r.err;
        EXPECT_EQ(countLines(r.out, "rl error"), 0) << r.out;
        EXPECT_EQ(countLines(r.out, "load error"), 0) << r.out;
    }
}

// An update's new build that meets the outage starts again in place as the
// installation it replaces: the store the installation kept is the one its
// game reads once the server is back.
TEST(ProcessOutage, AnUpdatedBuildStartsAgainAsTheInstallationItReplaces) {
    WorkFolder terminal;
    WorkFolder served;
    WorkFolder installation;
    writeServedConfiguration(served);
    writeGame(terminal,
              "return function()\n"
              "  if io.open('save') then\n"
              "    oxy.log('saved: ', tostring(oxy.Cookie.save({kept = 'the installation'})))\n"
              "  else\n"
              "    local kept = oxy.Cookie.load()\n"
              "    oxy.log('store: ', tostring(kept and kept.kept))\n"
              "  end\n"
              "  oxy.Run('_exit')()\n"
              "end\n");
    const uint16_t port = freePort();
    const std::string base = serverUrl(port, "/files/");
    terminal.write("config.local", "data_location = '" + base + "'\nallow_plain_http = true\nconfig_retry_seconds = 1\n");
    const std::map<std::string, std::string> updated = {
        {"QUVA_INSTALLATION_FOLDER", installation.path().string() + "/"}};
    {
        http_test::LoopbackServer server(served.path().string(), port);
        ASSERT_TRUE(server.started());
        terminal.write("save", "");
        const ProcessResult saved = run(terminal, {}, std::chrono::seconds(60), "quva", updated);
        ASSERT_EQ(countLines(saved.out, "saved: true"), 1) << saved.out << saved.err;
        fs::remove(terminal.path() / "save");
    }
    Child child(terminal, {}, "quva", updated);
    ASSERT_TRUE(waitForLines(terminal, ";ERROR;the configuration " + base + "config.html is not downloaded", 2))
        << terminal.read("run.out");
    http_test::LoopbackServer server(served.path().string(), port);
    ASSERT_TRUE(server.started());
    const ProcessResult r = child.wait(std::chrono::seconds(120));
    ASSERT_FALSE(r.timedOut) << r.out;
    EXPECT_EQ(countLines(r.out, "the configuration's server answers again: the terminal starts again in place"), 1)
        << r.out;
    EXPECT_EQ(countLines(r.out, "store: the installation"), 1) << r.out << r.err;
}

// A configuration a script switches to while the server is away comes back
// by the switch once the server answers: the process keeps the
// configuration it started with.
TEST(ProcessOutage, ASwitchedConfigurationComesBackByTheSwitch) {
    WorkFolder terminal;
    WorkFolder served;
    writeServedConfiguration(served);
    served.write("lobby.html", "main1 = '/lobby/main'\n");
    writeGame(terminal,
              "return function(name)\n"
              "    local config = oxy.getParameter('current_config')\n"
              "    oxy.log('world of ', config, ': ', name)\n"
              "    if config == 'lobby' then oxy.Run('_exit')() return end\n"
              "    local asked = false\n"
              "    oxy.getAppEvents():addOnUpdate(function()\n"
              "        local go = not asked and io.open('go')\n"
              "        if go then go:close() asked = true oxy.Run('lobby')() end\n"
              "    end)\n"
              "end\n");
    const uint16_t port = freePort();
    auto server = std::make_unique<http_test::LoopbackServer>(served.path().string(), port);
    ASSERT_TRUE(server->started());
    terminal.write("config.local", "data_location = '" + server->url("/files/") +
                                       "'\nallow_plain_http = true\nconfig_retry_seconds = 1\n");
    Child child(terminal, {});
    ASSERT_TRUE(child.waitForOutput("world of config: /game/main")) << terminal.read("run.out");
    server.reset();
    terminal.write("go", "");
    const std::string line = outageLine(serverUrl(port, "/files/lobby.html"), "connection refused or server unreachable");
    ASSERT_TRUE(child.waitForOutput(line)) << terminal.read("run.out");
    ASSERT_TRUE(child.waitForOutput("the configuration 'lobby' is downloaded again every 1 s"));
    server = std::make_unique<http_test::LoopbackServer>(served.path().string(), port);
    ASSERT_TRUE(server->started());
    const ProcessResult r = child.wait(std::chrono::seconds(120));
    ASSERT_FALSE(r.timedOut) << r.out;
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(countLines(r.out, "the configuration's server answers again: switching to 'lobby'"), 1) << r.out;
    EXPECT_EQ(countLines(r.out, "world of lobby: /lobby/main"), 1) << r.out;
    EXPECT_EQ(countLines(r.out, "starts again in place"), 0) << r.out;
    EXPECT_EQ(countLines(r.out, "Version: "), 1) << r.out;
}

// A switch to a configuration whose server takes the request and never
// answers shows the outage 2 s after it, not after its four tries have
// timed out (40 s at the default time-out).
TEST(ProcessOutage, ASwitchToASilentServerShowsTheOutageWithin2s) {
    WorkFolder terminal;
    WorkFolder served;
    writeServedConfiguration(served);
    served.write("lobby.html", "main1 = '/lobby/main'\n");
    writeGame(terminal, "return function(name) oxy.log('game world up: ', name) oxy.Run('lobby')() end\n");
    http_test::LoopbackServer server(served.path().string());
    ASSERT_TRUE(server.started());
    server.fault("lobby.html", "stall", -1);
    Child child(terminal, {"data_location = '" + server.url("/files/") + "' allow_plain_http = true"});
    ASSERT_TRUE(child.waitForOutput("game world up: /game/main")) << terminal.read("run.out");
    const auto switched = std::chrono::steady_clock::now();
    const std::string line = outageLine(server.url("/files/lobby.html"), "the server has not answered in 2 s; its tries go on");
    ASSERT_TRUE(child.waitForOutput(line, std::chrono::seconds(30))) << terminal.read("run.out");
    // Well below the 40 s of four tries, with room for a loaded machine.
    EXPECT_LT(std::chrono::steady_clock::now() - switched, std::chrono::seconds(20));
    child.signal(SIGTERM);
    const ProcessResult r = child.wait();
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(countLines(r.err, line), 1) << r.err;
    EXPECT_EQ(countLines(r.out, "rl error"), 0) << r.out;
}

// A bundle on a server that takes the request and never answers shows the
// outage 2 s after its download began, not after its five tries have
// timed out (50 s at the default time-out).
TEST(ProcessOutage, ABundleOnASilentServerShowsTheOutageWithin2s) {
    WorkFolder terminal;
    WorkFolder served;
    served.write("config.html", "main1 = \"00000000000b0b1e\"\nbuild = \"\"\n");
    http_test::LoopbackServer server(served.path().string());
    ASSERT_TRUE(server.started());
    server.fault("00000000000b0b1e", "stall", -1);
    const auto began = std::chrono::steady_clock::now();
    Child child(terminal, {"data_location = '" + server.url("/files/") + "' allow_plain_http = true"});
    const std::string line = "the configuration's server is away: the bundle " + server.url("/files/00000000000b0b1e") +
                             " is not downloaded: the server has not answered in 2 s";
    ASSERT_TRUE(child.waitForOutput(line, std::chrono::seconds(40))) << terminal.read("run.out");
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(25));
    child.signal(SIGTERM);
    const ProcessResult r = child.wait();
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(countLines(r.err, "the configuration's server is away"), 1) << r.err;
    EXPECT_EQ(countLines(r.out, "rl error"), 0) << r.out;
}

// A bundle that does not come while its configuration does is the same
// outage, however the base location was given: said once as it begins and
// once as it ends, the configuration and its bundle asked for again after
// each pause, and the game runs once the bundle is there.
TEST(ProcessOutage, ABundleThatComesLaterEndsTheOutage) {
    WorkFolder work;
    work.write("game/config.html", "main1 = \"00000000000b0b1e\"\nbuild = \"\"\n");
    work.write("game/system/init.lua", "\n");
    work.write("game/system/main.lua", "return function(name) oxy.log('game world up: ', name) oxy.Run('_exit')() end\n");
    const ProcessResult published = run(work, {"game", "published"}, std::chrono::seconds(60), "../tools/make_game_bundle");
    ASSERT_EQ(published.exitCode, 0) << published.err;
    for (const bool commandLine : {true, false}) {
        SCOPED_TRACE(commandLine ? "given on the command line, with the message page" : "given in config.local");
        WorkFolder served;
        served.write("config.html", work.read("published/config.html"));
        http_test::LoopbackServer server(served.path().string());
        ASSERT_TRUE(server.started());
        WorkFolder terminal;
        const std::string settings = "data_location = '" + server.url("/files/") +
                                     "' allow_plain_http = true config_retry_seconds = 1";
        std::vector<std::string> args;
        if (commandLine) {
            args = {settings};
            writeMessagePage(terminal);
        } else {
            terminal.write("config.local", settings + "\n");
        }
        Child child(terminal, args);
        const std::string line = "the configuration's server is away: the bundle " +
                                 server.url("/files/00000000000b0b1e") + " is not downloaded: HTTP status 404";
        ASSERT_TRUE(child.waitForOutput(line)) << terminal.read("run.out");
        // Two rounds after the first (five tries each), each after its configuration.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (server.count("/files/00000000000b0b1e") < 15 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_GE(server.count("/files/00000000000b0b1e"), 15) << terminal.read("run.out");
        EXPECT_GE(server.count("/files/config.html"), 3) << terminal.read("run.out");
        fs::copy_file(work.path() / "published/00000000000b0b1e", served.path() / "00000000000b0b1e");
        const ProcessResult r = child.wait(std::chrono::seconds(120));
        ASSERT_FALSE(r.timedOut) << r.out;
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        EXPECT_EQ(countLines(r.out, "game world up: system/main"), 1) << r.out;
        EXPECT_EQ(countLines(r.err, "the configuration's server is away"), 1) << r.err;
        EXPECT_EQ(countLines(r.err, line), 1) << r.err;
        EXPECT_EQ(countLines(r.out, "the configuration's server answers again"), 1) << r.out;
        EXPECT_EQ(countLines(r.out, "the configuration's server answers again: the bundle of 'config' is downloaded"), 1)
            << r.out;
        EXPECT_EQ(countLines(r.out, "rl error"), 0) << r.out;
        EXPECT_EQ(countLines(r.out, "load error"), 0) << r.out;
    }
}

// A configuration a script switches to is found where the run's own was,
// whether the base location was given on the command line (as a
// supervisor's command= line gives it, or as an update hands its new build
// the old one's arguments) or in config.local.
TEST(ProcessOutage, EverySwitchFindsItsConfigurationWhereTheRunStarted) {
    WorkFolder served;
    writeServedConfiguration(served);
    served.write("lobby.html", "main1 = '/lobby/main'\n");
    http_test::LoopbackServer server(served.path().string());
    ASSERT_TRUE(server.started());
    const std::string settings = "data_location = '" + server.url("/files/") + "' allow_plain_http = true";
    struct Way {
        std::string what;
        std::vector<std::string> args;
        std::string local;
    };
    const Way ways[] = {
        {"the command line", {settings}, ""},
        {"an update's new build", {".", settings + " "}, ""},
        {"config.local", {}, settings + "\n"},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        WorkFolder terminal;
        writeGame(terminal,
                  "return function(name)\n"
                  "    local config = oxy.getParameter('current_config')\n"
                  "    oxy.log('world of ', config, ': ', name)\n"
                  "    oxy.Run(config == 'lobby' and '_exit' or 'lobby')()\n"
                  "end\n");
        if (!way.local.empty())
            terminal.write("config.local", way.local);
        const std::vector<std::string>& args = way.args;
        const ProcessResult r = run(terminal, args, std::chrono::seconds(60));
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        EXPECT_EQ(countLines(r.out, "world of config: /game/main"), 1) << r.out;
        EXPECT_EQ(countLines(r.out, "world of lobby: /lobby/main"), 1) << r.out;
        EXPECT_EQ(countLines(r.out, "rl error"), 0) << r.out;
    }
    EXPECT_EQ(server.count("/files/lobby.html"), 3);
}

// What a proxy, a server half deployed or a mistake on the server sends
// with status 200 in place of the configuration (a page, a plain text,
// JSON, blanks) is the server away, not the terminal's end: the terminal
// says so, tries again and runs the game once the real configuration is
// served. The cases run side by side.
TEST(ProcessOutage, AnAnswerThatIsNoConfigurationIsTheServerAway) {
    struct Case {
        std::string what;
        std::string body;
        std::string cause;
    };
    const std::vector<Case> cases = {
        {"a page", "<html>\n<head><title>502 Bad Gateway</title></head>\n</html>\n",
         "the answer is not a configuration: it starts with '<html>'"},
        {"a plain text", "Service Temporarily Unavailable\n",
         "the configuration does not run: [string \"/config.html\"]:1: syntax error near 'Temporarily'"},
        {"JSON", "{\"error\": \"maintenance\"}\n",
         "the configuration does not run: [string \"/config.html\"]:1: unexpected symbol near '{'"},
        {"blanks only", "\n   \n", "an empty answer"},
    };
    std::vector<std::unique_ptr<WorkFolder>> terminals, served;
    std::vector<std::unique_ptr<http_test::LoopbackServer>> servers;
    std::vector<std::unique_ptr<Child>> children;
    for (const Case& c : cases) {
        terminals.push_back(std::make_unique<WorkFolder>());
        served.push_back(std::make_unique<WorkFolder>());
        writeGame(*terminals.back());
        served.back()->write("config.html", c.body);
        servers.push_back(std::make_unique<http_test::LoopbackServer>(served.back()->path().string()));
        ASSERT_TRUE(servers.back()->started());
        children.push_back(std::make_unique<Child>(
            *terminals.back(), std::vector<std::string>{"data_location = '" + servers.back()->url("/files/") +
                                                        "' allow_plain_http = true config_retry_seconds = 1"}));
    }
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const std::string line = outageLine(servers[i]->url("/files/config.html"), c.cause);
        ASSERT_TRUE(children[i]->waitForOutput(line)) << terminals[i]->read("run.out");
        ASSERT_TRUE(waitForLines(*terminals[i], "reason=" + c.cause, 5)) << terminals[i]->read("run.out");
        writeServedConfiguration(*served[i]);
        const ProcessResult r = children[i]->wait(std::chrono::seconds(120));
        ASSERT_FALSE(r.timedOut) << r.out;
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        EXPECT_EQ(countLines(r.out, "game world up: /game/main"), 1) << r.out;
        EXPECT_EQ(countLines(r.err, line), 1) << r.err;
        EXPECT_EQ(countLines(r.out, "Main script not found"), 0) << r.out;
        EXPECT_EQ(countLines(r.out, "rl error"), 0) << r.out;
    }
}

// A server that takes the request and never answers: the outage shows 2 s
// after the start's first try began, or as it ends when the configured
// time-out is shorter, and the round's tries go on behind it, each ended
// by the configured time-out.
TEST(ProcessOutage, ASilentServerShowsTheOutageAtOnceAndItsTriesGoOnBehind) {
    SilentServer silent;
    ASSERT_NE(silent.port(), 0);
    const std::string base = serverUrl(uint16_t(silent.port()), "/files/");
    struct Case {
        std::string what;
        int timeout;
        std::string cause;
        int triesBefore;
    };
    const Case cases[] = {
        {"a time-out of 1 s", 1, "time-out: the server did not answer in time", 1},
        {"a time-out of 30 s", 30, "the server has not answered in 2 s; its tries go on", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WorkFolder terminal;
        writeGame(terminal);
        Child child(terminal, {"data_location = '" + base + "' allow_plain_http = true config_timeout_seconds = " +
                               std::to_string(c.timeout)});
        const std::string line = outageLine(base + "config.html", c.cause);
        ASSERT_TRUE(child.waitForOutput(line)) << terminal.read("run.out");
        if (c.timeout == 1)
            ASSERT_TRUE(waitForLines(terminal, "http rx error=28", 4)) << terminal.read("run.out");
        child.signal(SIGTERM);
        const ProcessResult r = child.wait();
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        EXPECT_EQ(countLines(r.err, line), 1) << r.err;
        const size_t said = r.out.find(line);
        ASSERT_NE(said, std::string::npos) << r.out;
        EXPECT_EQ(countLines(r.out.substr(0, said), "http rx error="), c.triesBefore) << r.out;
        if (c.timeout != 1)
            continue;
        // The round's other tries, behind the outage; each ends at the
        // configured time-out, not at the transfer's fixed limits.
        EXPECT_EQ(countLines(r.out.substr(said), "http rx error=28"), 3) << r.out;
        const std::regex afterMs(R"(Operation timed out after (\d+) milliseconds)");
        std::smatch match;
        ASSERT_TRUE(std::regex_search(r.out, match, afterMs)) << r.out;
        EXPECT_LT(std::stoi(match[1]), 10000) << r.out;
    }
}

// A server that flaps: away at the start, and for 3 s after every answer. The answer
// behind the page starts the terminal again in place, and that start,
// meeting the server away, tries again until it answers instead of
// showing the outage and starting again: the game runs after one start
// again, not never.
TEST(ProcessOutage, AServerThatFlapsCostsTriesNotStarts) {
    WorkFolder terminal;
    WorkFolder served;
    writeGame(terminal);
    writeServedConfiguration(served);
    const uint16_t port = freePort();
    terminal.write("config.local", "data_location = '" + serverUrl(port, "/files/") +
                                       "'\nallow_plain_http = true\nconfig_retry_seconds = 4\n");
    std::atomic<bool> done{false};
    std::thread flapping([&] {
        // Away at the start.
        for (int i = 0; i < 30 && !done; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        while (!done) {
            {
                http_test::LoopbackServer server(served.path().string(), port);
                if (!server.started())
                    break;
                while (!done && server.count("/files/config.html") == 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                // The request is counted as it arrives: its answer is sent
                // before the server goes, else the answer itself is cut.
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
            // Away once it has answered.
            for (int i = 0; i < 60 && !done; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    const ProcessResult r = run(terminal, {}, std::chrono::seconds(90));
    done = true;
    flapping.join();
    ASSERT_FALSE(r.timedOut) << r.out;
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(countLines(r.out, "game world up: /game/main"), 1) << r.out;
    EXPECT_LE(countLines(r.out, "the terminal starts again in place"), 1) << r.out;
    EXPECT_EQ(countLines(r.out, "rl error"), 0) << r.out;
}

// A server slower than the start's patience: the outage shows while its
// first try goes on, the answer behind the page starts the terminal again
// in place, and that start waits for its answer: the game runs, and the
// terminal does not go round again.
TEST(ProcessOutage, ASlowServerStartsTheTerminalAgainOnce) {
    WorkFolder terminal;
    WorkFolder served;
    writeGame(terminal);
    writeServedConfiguration(served);
    http_test::LoopbackServer server(served.path().string());
    ASSERT_TRUE(server.started());
    server.fault("config.html", "late", -1);
    const ProcessResult r =
        run(terminal, {"data_location = '" + server.url("/files/") + "' allow_plain_http = true"},
            std::chrono::seconds(120));
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(countLines(r.out, "game world up: /game/main"), 1) << r.out;
    EXPECT_LE(countLines(r.out, "the terminal starts again in place"), 1) << r.out;
    EXPECT_EQ(countLines(r.out, "rl error"), 0) << r.out;
}

// Each cause in the words of the operator's page, on standard error and in
// the log, with the URL as the log writes it; the terminal keeps running.
TEST(ProcessOutage, TheLineNamesWhatFailed) {
    const std::string page = std::regex_replace(readText(sourceDir() / "docs/operator.md"), std::regex(R"(\s+)"), " ");
    WorkFolder empty;
    WorkFolder stalling;
    writeServedConfiguration(stalling);
    http_test::LoopbackServer notFound(empty.path().string());
    http_test::LoopbackServer stall(stalling.path().string());
    ASSERT_TRUE(notFound.started() && stall.started());
    // Headers, then nothing: the configured time-out ends each try.
    stall.fault("config.html", "stall", -1);
    // Closed at once, before any answer.
    notFound.fault("closing/config.html", "reset", -1);
    const std::string refused = "http://127.0.0.1:" + std::to_string(freePort()) + "/";
    struct Case {
        std::string what;
        std::string local;
        std::string url;
        std::string cause;
    };
    const std::vector<Case> cases = {
        {"refused", "data_location = '" + refused + "' allow_plain_http = true", refused + "config.html",
         "connection refused or server unreachable"},
        {"404", "data_location = '" + notFound.url("/files/") + "' allow_plain_http = true",
         notFound.url("/files/config.html"), "HTTP status 404"},
        {"the https rule", "data_location = '" + refused + "'", refused + "config.html",
         "plain http is refused: configurations come over https unless allow_plain_http = true"},
        {"time-out", "data_location = '" + stall.url("/files/") + "' allow_plain_http = true config_timeout_seconds = 1",
         stall.url("/files/config.html"), "time-out: the server did not answer in time"},
        {"closed without a reply", "data_location = '" + notFound.url("/files/closing/") + "' allow_plain_http = true",
         notFound.url("/files/closing/config.html"),
         "the server closed the connection without a reply"},
    };
    std::vector<std::unique_ptr<WorkFolder>> folders;
    std::vector<std::unique_ptr<Child>> children;
    for (const Case& c : cases) {
        folders.push_back(std::make_unique<WorkFolder>());
        folders.back()->write("config.local", c.local + "\n");
        children.push_back(std::make_unique<Child>(*folders.back(), std::vector<std::string>{}));
    }
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        EXPECT_NE(page.find(c.cause), std::string::npos) << "the page does not give the cause";
        const std::string line = outageLine(c.url, c.cause);
        ASSERT_TRUE(children[i]->waitForOutput(line, std::chrono::seconds(120))) << folders[i]->read("run.out");
        children[i]->signal(SIGTERM);
        const ProcessResult r = children[i]->wait();
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        EXPECT_EQ(countLines(r.err, line), 1) << r.err;
        EXPECT_EQ(countLines(r.out, "rl error"), 0) << r.out;
    }
}

}  // namespace
