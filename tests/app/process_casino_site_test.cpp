// The casino's site of the operator's page as written: its commands publish
// a lobby, two games and the message page, each into a folder of its own,
// and nginx, with the page's server section, serves them over https as one
// folder beside the update folder. A terminal that has only its config.local
// and local_message.html runs the lobby, switches to each game and back and
// to the message page, checks for an update, and every file it asks for is
// found.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <string>

#include "tests/app/process_runner.h"
#include "tests/support/http/test_certificates.h"
#include "tests/support/manual_blocks.h"
#include "tools/bundle_writer/bundle_content.h"

namespace {

using namespace process_test;

const char* const kNginx = "/usr/sbin/nginx";

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// A game folder whose main script is `main`, its configuration naming its
// own bundle, with more configurations beside it when given.
void writeGame(const fs::path& folder, const std::string& main1, const std::string& main,
               const std::map<std::string, std::string>& others = {}) {
    writeText(folder / "config.html", "main1 = \"" + main1 + "\"\nbuild = \"\"\n");
    for (const auto& [name, text] : others)
        writeText(folder / name, text);
    writeText(folder / "system/init.lua", "\n");
    writeText(folder / "system/main.lua", main);
}

// The data a switch handed over, as a table.
const char* const kData =
    "local par = oxy.getParameter('scriptPar')\n"
    "local data = par and par ~= '' and oxy.utils.serialFromStr(par) or {}\n";

// nginx of the test's own, in the foreground on the page's server section:
// the page's port, certificate and folder are the test's.
class Nginx {
public:
    Nginx(const WorkFolder& folder, const std::string& server) : _folder(folder) {
        const std::string at = folder.path().string();
        // nginx's master keeps root's rights only to switch its workers to
        // the `user`; the work folder is this user's alone.
        const std::string user = geteuid() == 0 ? "user root;\n" : "";
        folder.write("nginx.conf", user + "pid " + at + "/nginx.pid;\nerror_log " + at +
                                       "/nginx-error.log info;\nevents {}\nhttp {\n"
                                       "access_log " + at + "/access.log;\n"
                                       "client_body_temp_path " + at + "/body;\nproxy_temp_path " + at +
                                       "/proxy;\nfastcgi_temp_path " + at + "/fastcgi;\nuwsgi_temp_path " + at +
                                       "/uwsgi;\nscgi_temp_path " + at + "/scgi;\n" + server + "}\n");
        _daemon = std::make_unique<Child>(
            folder, std::vector<std::string>{"-p", at, "-e", at + "/nginx-error.log", "-c", at + "/nginx.conf", "-g",
                                             "daemon off;"},
            kNginx, std::map<std::string, std::string>{}, "nginx");
    }
    ~Nginx() {
        _daemon->signal(SIGTERM);
        _daemon->wait(std::chrono::seconds(30));
    }
    // Whether nginx takes connections on the loopback port.
    static bool listens(uint16_t port) {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0)
            return false;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool connected = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        close(fd);
        return connected;
    }
    std::string accessLog() const { return _folder.read("access.log"); }
    std::string errors() const { return _folder.read("nginx-error.log") + _folder.read("nginx.err"); }

private:
    const WorkFolder& _folder;
    std::unique_ptr<Child> _daemon;
};

TEST(ProcessCasinoSite, ThePagesSiteServesATerminalEveryFileItAsksFor) {
    ASSERT_TRUE(fs::exists(kNginx)) << "Debian's nginx is not installed (scripts/packages.txt)";
    http_test::TestCertificates certificates;
    ASSERT_TRUE(certificates.made());
    WorkFolder work;
    const fs::path site = work.path() / "casino";
    const fs::path home = work.path() / "home";

    // The lobby switches to each game, and each game back with what it was
    // handed; then the lobby shows the message page.
    writeGame(home / "lobby", "000000000000c0b1",
              std::string("return function()\n") + kData +
                  "    local step = math.tointeger(data.step) or 0\n"
                  "    oxy.log('lobby world up, step ', step)\n"
                  "    if step == 0 then oxy.Run('poker')({ step = 1 })\n"
                  "    elseif step == 1 then oxy.Run('slots')({ step = 2 })\n"
                  "    else oxy.Run('local_message')({}) end\n"
                  "end\n",
              {{"poker.html", "main1 = \"000000000000c0b2\"\nbuild = \"\"\n"},
               {"slots.html", "main1 = \"000000000000c0b3\"\nbuild = \"\"\n"}});
    for (const auto& [name, main1] : {std::pair{"poker", "000000000000c0b2"}, std::pair{"slots", "000000000000c0b3"}}) {
        writeGame(home / name, main1,
                  std::string("return function()\n") + kData +
                      "    local picture = oxy.ResAnim('/art/card.tga')\n"
                      "    oxy.loader.start()\n"
                      "    oxy.getAppEvents():addOnUpdate(function()\n"
                      "        if not oxy.loader.getProgress().loaderReady then return end\n"
                      "        oxy.log('" + name + " world up, picture ', picture:getW())\n"
                      "        oxy.Run('config')({ step = data.step })\n"
                      "    end)\n"
                      "end\n");
        writeText(home / name / "art/card.tga", bundle_writer::tgaSolid(8, 4, 0x00FF00FF));
    }
    writeGame(home / "message_page", "000000000000c0b4",
              "return function() oxy.log('message page up: ', oxy.getParameter('current_config')) end\n");

    std::string commands = test_support::manualBlock("operator.md", "operator-site-publish");
    commands = replaced(commands, "make_game_bundle ", programPath("../tools/make_game_bundle").string() + " ");
    commands = replaced(commands, "~/", home.string() + "/");
    commands = replaced(commands, "/srv/casino", site.string());
    const ProcessResult published = run(work, {"-e", "-c", commands}, std::chrono::seconds(120), "/bin/sh");
    ASSERT_EQ(published.exitCode, 0) << commands << published.out << published.err;
    // Build 138 is the running one: the check finds nothing newer.
    writeText(site / "app/linux-x64-1/ver.html", "138\n");

    const uint16_t port = freePort();
    std::string server = test_support::manualBlock("operator.md", "operator-site-nginx");
    ASSERT_NE(server.find("listen 443 ssl;"), std::string::npos) << server;
    server = replaced(server, "listen 443 ssl;", "listen 127.0.0.1:" + std::to_string(port) + " ssl;");
    server = replaced(server, "/etc/nginx/casino/server.pem", certificates.serverCertificate());
    server = replaced(server, "/etc/nginx/casino/server.key", certificates.serverKey());
    server = replaced(server, "/srv/casino", site.string());
    const Nginx nginx(work, server);
    // Before the terminal starts: a first try refused would be an outage.
    ASSERT_TRUE(waitUntil([&] { return Nginx::listens(port); }, std::chrono::seconds(30))) << nginx.errors();

    WorkFolder terminal;
    terminal.write("config.local", "data_location = 'https://127.0.0.1:" + std::to_string(port) +
                                       "/terminal/'\nca_certificates = '" + certificates.caFile() + "'\n");
    fs::copy_file(site / "message/local_message.html", terminal.path() / "local_message.html");
    Child child(terminal, {});
    const bool shown = child.waitForOutput("message page up: local_message", std::chrono::seconds(120));
    const bool checked = waitUntil([&] { return nginx.accessLog().find("/terminal/app/linux-x64-1/ver.html") !=
                                                std::string::npos; },
                                   std::chrono::seconds(60));
    child.signal(SIGTERM);
    const ProcessResult r = child.wait();
    ASSERT_TRUE(shown) << r.out << r.err << nginx.errors();
    EXPECT_TRUE(checked) << nginx.accessLog();
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    for (const char* line : {"lobby world up, step 0", "poker world up, picture 8", "lobby world up, step 1",
                             "slots world up, picture 8", "lobby world up, step 2"})
        EXPECT_EQ(countLines(r.out, line), 1) << line << "\n" << r.out;

    // Every request but the remote configurations (none is made here) found its file.
    const std::string log = nginx.accessLog();
    int answered = 0;
    for (const std::string& line : lines(log)) {
        if (line.find("/terminal/config/") != std::string::npos)
            continue;
        EXPECT_NE(line.find("\" 200 "), std::string::npos) << line;
        ++answered;
    }
    for (const char* asked : {"/terminal/config.html?nc=", "/terminal/poker.html?nc=", "/terminal/slots.html?nc=",
                              "/terminal/000000000000c0b1 ", "/terminal/000000000000c0b2 ",
                              "/terminal/000000000000c0b3 ", "/terminal/000000000000c0b4 ", ".1 HTTP/"})
        EXPECT_NE(log.find(asked), std::string::npos) << asked << "\n" << log;
    EXPECT_GE(answered, 8) << log;
}

}  // namespace
