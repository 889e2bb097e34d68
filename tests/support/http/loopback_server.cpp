/*
 * Runs a Python server as a child process and talks to it over two pipes, one to its standard
 * input and one from its standard output. The constructors all go through start, which spawns the
 * child and reads its port from the first line it prints. From then on command sends one line and
 * reads one line back, and the counters parse that reply. Replies are matched to commands only by
 * their order, so two calls must not overlap.
 */
#include "tests/support/http/loopback_server.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>
#include "tests/support/source_dir.h"

extern char** environ;

namespace http_test {
namespace {

std::string scriptPath() {
    return (test_support::sourceDir() / "tests/support/http/loopback_server.py").string();
}

}  // namespace

LoopbackServer::LoopbackServer() { start("", nullptr); }

LoopbackServer::LoopbackServer(const Tls& tls) { start("", &tls); }

LoopbackServer::LoopbackServer(const std::string& root) { start(root, nullptr); }

LoopbackServer::LoopbackServer(const std::string& root, const Tls& tls) { start(root, &tls); }

LoopbackServer::LoopbackServer(const std::string& root, int port) { start(root, nullptr, port); }

// A failure at any step returns early with _port still 0, which is how started() reports it;
// nothing is thrown.
void LoopbackServer::start(const std::string& root, const Tls* tls, int port) {
    int input[2];
    int output[2];
    if (pipe(input) != 0)
        return;
    if (pipe(output) != 0) {
        close(input[0]);
        close(input[1]);
        return;
    }
    std::vector<std::string> args{"/usr/bin/python3", scriptPath()};
    if (!root.empty())
        args.insert(args.end(), {"--root", root});
    if (port > 0)
        args.insert(args.end(), {"--port", std::to_string(port)});
    if (tls) {
        _tls = true;
        args.insert(args.end(), {"--cert", tls->certificateFile, "--key", tls->keyFile});
    }
    // These pointers lead into the strings of args, so args must not change from here until the
    // spawn; the null entry ends the list.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    // The child drops the parent's ends: holding the write end of its own input would keep it from
    // ever seeing that input close.
    posix_spawn_file_actions_addclose(&actions, input[1]);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    const int spawned = posix_spawn(&_pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent gives up the child's ends. With output[1] still open here, the read of the port
    // below would wait forever if the child exited without printing.
    close(input[0]);
    close(output[1]);
    if (spawned != 0) {
        _pid = -1;
        close(input[1]);
        close(output[0]);
        return;
    }
    _toServer = fdopen(input[1], "w");
    _fromServer = fdopen(output[0], "r");
    // Blocks until the child prints its port: "8123\n" gives 8123, while end of file or text that
    // is no number leaves 0.
    char line[64] = {};
    if (_fromServer && fgets(line, sizeof line, _fromServer))
        _port = std::atoi(line);
}

LoopbackServer::~LoopbackServer() {
    // The test matters: kill with -1 would signal every process it may reach. The wait then reaps
    // the child, so that none is left as a zombie.
    if (_pid > 0) {
        kill(_pid, SIGTERM);
        waitpid(_pid, nullptr, 0);
    }
    if (_toServer)
        fclose(_toServer);
    if (_fromServer)
        fclose(_fromServer);
}

std::string LoopbackServer::url(const std::string& path) const { return urlWithHost("127.0.0.1", path); }

std::string LoopbackServer::urlWithHost(const std::string& host, const std::string& path) const {
    return std::string(_tls ? "https://" : "http://") + host + ":" + std::to_string(_port) + path;
}

std::string LoopbackServer::command(const std::string& line) {
    if (!_toServer || !_fromServer)
        return {};
    // The stream to a pipe is buffered; without the flush the command could stay here while the
    // read below waits for its answer.
    fputs((line + "\n").c_str(), _toServer);
    fflush(_toServer);
    char reply[128] = {};
    if (!fgets(reply, sizeof reply, _fromServer))
        return {};
    return reply;
}

int LoopbackServer::connections() {
    // A reply of "7 12" means 7 connections and 12 requests. With no reply nothing is parsed and
    // the result stays -1, which differs from a true count of 0.
    int c = -1, r = -1;
    std::sscanf(command("stats").c_str(), "%d %d", &c, &r);
    return c;
}

int LoopbackServer::requests() {
    int c = -1, r = -1;
    std::sscanf(command("stats").c_str(), "%d %d", &c, &r);
    return r;
}

// Unlike the two counters above, a missing reply gives 0 here, the same as no match.
int LoopbackServer::count(const std::string& prefix) { return std::atoi(command("count " + prefix).c_str()); }

void LoopbackServer::reset() { command("reset"); }

void LoopbackServer::fault(const std::string& name, const std::string& kind, int times) {
    command("fault " + name + " " + kind + " " + std::to_string(times));
}

}  // namespace http_test
