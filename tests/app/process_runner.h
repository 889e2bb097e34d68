#pragma once
// Runs the terminal program as a child process for the process tests: in a
// temporary working folder of its own (also its writable data folder and
// home), with SDL's offscreen video driver, the dummy audio driver and
// TZ=UTC, its standard output and error collected, and a time limit after
// which it is killed and the test fails.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/source_dir.h"

namespace process_test {

namespace fs = std::filesystem;

struct ProcessResult {
    int exitCode = -1000;  // the exit status 0..255, or -1000 when killed
    int signal = 0;        // the signal that ended it, 0 when it exited
    bool timedOut = false;
    std::string out;
    std::string err;
};

inline std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void writeText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// The program beside this test's build tree: <build>/app/<name>, found from
// the test executable at <build>/tests/app/.
inline fs::path programPath(const std::string& name = "quva") {
    const fs::path self = fs::read_symlink("/proc/self/exe");
    return self.parent_path().parent_path().parent_path() / "app" / name;
}

inline fs::path sourceDir() {
    return test_support::sourceDir();
}

// The demo as the build publishes it (its configuration and compiled
// bundle): <build>/demo beside <build>/app.
inline fs::path publishedDemo() { return programPath().parent_path().parent_path() / "demo"; }

// A temporary working folder, removed with the object.
class WorkFolder {
public:
    WorkFolder() {
        std::string pattern = (fs::temp_directory_path() / "quva-process-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        _path = pattern;
    }
    ~WorkFolder() {
        std::error_code ignored;
        fs::remove_all(_path, ignored);
    }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    const fs::path& path() const { return _path; }
    void write(const std::string& name, const std::string& text) const { writeText(_path / name, text); }
    std::string read(const std::string& name) const { return readText(_path / name); }
    bool exists(const std::string& name) const { return fs::exists(_path / name); }
    // Copies a source folder's content into the working folder.
    void copyFrom(const fs::path& folder) const {
        fs::copy(folder, _path, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }

private:
    fs::path _path;
};

// A running child; wait() collects it. With `outFd`, the child's standard
// output is that descriptor (the caller's, left open) instead of the file.
class Child {
public:
    Child(const WorkFolder& folder, const std::vector<std::string>& args, const std::string& program = "quva",
          const std::map<std::string, std::string>& env = {}, const std::string& tag = "run", int outFd = -1)
        : _out(folder.path() / (tag + ".out")), _err(folder.path() / (tag + ".err")) {
        // A program of the build by its name, or any program by its absolute path.
        const fs::path exe = fs::path(program).is_absolute() ? fs::path(program) : programPath(program);
        if (!fs::exists(exe))
            throw std::runtime_error("program not built: " + exe.string());
        // Emptied before the fork, not only in the child: a test that starts
        // a second process in the same folder must not find the first one's
        // lines while the child has yet to open its files.
        for (const fs::path& file : {_out, _err})
            if (const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600); fd >= 0)
                close(fd);
        _pid = fork();
        if (_pid < 0)
            throw std::runtime_error("fork failed");
        if (_pid == 0) {
            if (chdir(folder.path().c_str()) != 0)
                _exit(120);
            const int out = open(_out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int err = open(_err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (out < 0 || err < 0)
                _exit(121);
            dup2(outFd >= 0 ? outFd : out, 1);
            dup2(err, 2);
            // The program starts with its standard descriptors alone, as
            // from its launcher: nothing of this test's (these files, a
            // server's pipes or sockets) takes room in its descriptor table.
            close_range(3, ~0U, 0);
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            setenv("TZ", "UTC", 1);
            setenv("HOME", folder.path().c_str(), 1);
            setenv("XDG_DATA_HOME", (folder.path() / "xdg").c_str(), 1);
            // Leaks of the child are the child's own tests' business; its
            // exit code must stay the one the program chose.
            setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
            // Not under the supervisor that may run the tests themselves:
            // whether an update is followed is each test's own choice.
            unsetenv("SUPERVISOR_ENABLED");
            unsetenv("INVOCATION_ID");
            for (const auto& [name, value] : env)
                setenv(name.c_str(), value.c_str(), 1);
            std::vector<char*> argv;
            std::string exeText = exe.string();
            argv.push_back(exeText.data());
            std::vector<std::string> copies = args;
            // The terminal's frames unpaced, as a benchmark asks for them: the
            // off-screen driver gives no vertical sync, and the tests wait for
            // frames, not for a display's rate (the probe's build asks so itself).
            if (program == "quva")
                copies.push_back("gl_swap_interval=0");
            for (std::string& a : copies)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(exeText.c_str(), argv.data());
            _exit(122);
        }
    }
    ~Child() {
        if (_pid > 0 && !_collected) {
            kill(_pid, SIGKILL);
            int status = 0;
            waitpid(_pid, &status, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return _pid; }

    void signal(int number) const {
        if (_pid > 0 && !_collected)
            kill(_pid, number);
    }

    // Waits until the child's standard output holds the text; false when the
    // child ends first or the limit passes.
    bool waitForOutput(const std::string& text, std::chrono::seconds limit = std::chrono::seconds(60)) const {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            if (readText(_out).find(text) != std::string::npos)
                return true;
            siginfo_t ended{};
            if (waitid(P_PID, static_cast<id_t>(_pid), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 && ended.si_pid == _pid)
                return readText(_out).find(text) != std::string::npos;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    ProcessResult wait(std::chrono::seconds limit = std::chrono::seconds(60)) {
        ProcessResult result;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        int status = 0;
        for (;;) {
            const pid_t done = waitpid(_pid, &status, WNOHANG);
            if (done == _pid)
                break;
            if (std::chrono::steady_clock::now() > deadline) {
                kill(_pid, SIGKILL);
                waitpid(_pid, &status, 0);
                result.timedOut = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        _collected = true;
        if (!result.timedOut && WIFEXITED(status))
            result.exitCode = WEXITSTATUS(status);
        if (!result.timedOut && WIFSIGNALED(status))
            result.signal = WTERMSIG(status);
        result.out = readText(_out);
        result.err = readText(_err);
        return result;
    }

private:
    pid_t _pid = -1;
    bool _collected = false;
    fs::path _out;
    fs::path _err;
};

inline ProcessResult run(const WorkFolder& folder, const std::vector<std::string>& args,
                         std::chrono::seconds limit = std::chrono::seconds(60), const std::string& program = "quva",
                         const std::map<std::string, std::string>& env = {}) {
    Child child(folder, args, program, env);
    return child.wait(limit);
}

// A loopback port that no one listens on now, for a terminal to serve on.
inline uint16_t freePort() {
    const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0)
        throw std::runtime_error("socket failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    const bool bound = bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                       getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    close(probe);
    if (!bound)
        throw std::runtime_error("no loopback port");
    return ntohs(address.sin_port);
}

// The published demo in `folder`, with a terminal-link port of its own:
// demos run side by side (test programs, checkouts on one machine) would
// otherwise all serve on its default port, and one's client would meet
// another's full server. A port on the command line still wins.
inline void copyPublishedDemo(const WorkFolder& folder) {
    folder.copyFrom(publishedDemo());
    const std::string config = folder.read("config.html");
    folder.write("config.html", config + "\ndemo_network_port = demo_network_port or " + std::to_string(freePort()) + "\n");
}

// The accounting memory's witnesses that the terminals run in `folder` (its
// HOME) keep, one for each data folder.
inline std::vector<fs::path> memoryWitnesses(const WorkFolder& folder) {
    std::vector<fs::path> found;
    std::error_code missing;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder.path() / ".local/state/quva", missing)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("accounting-", 0) == 0 && entry.path().extension() == ".witness")
            found.push_back(entry.path());
    }
    return found;
}

// The exit status of a process that returned -1.
constexpr int kExitMinusOne = 255;

// A script tree of the smallest kind: a configuration naming the main
// script, "/system/init.lua" and "/system/main.lua" (whose text is the body
// of the entry function, called with the main script's name as `name`).
inline void writeScriptTree(const WorkFolder& folder, const std::string& mainBody, const std::string& initText = "",
                            const std::string& configExtra = "") {
    // The debug mode's scripts, with a cabinet's rule for a failing frame
    // (the world built again) unless the test asks for the error screen.
    folder.write("config.html",
                 "main1 = '/game/main'\nbuild = build or 'debug'\nshow_errors = show_errors or false\n" + configExtra);
    folder.write("system/init.lua", initText + "\n");
    folder.write("system/init_debug.lua", "-- the debug build's first script\n");
    folder.write("system/main.lua", "return function(name)\n" + mainBody + "\nend\n");
}

inline std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> all;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        all.push_back(line);
    return all;
}

// The number of lines that contain the text.
inline int countLines(const std::string& text, const std::string& part) {
    int n = 0;
    for (const std::string& line : lines(text))
        if (line.find(part) != std::string::npos)
            ++n;
    return n;
}

// Whether the output holds a line of the logger's or the engine's errors.
inline bool hasErrorLine(const std::string& out) {
    return countLines(out, ";ERROR;") + countLines(out, "error:") + countLines(out, "Error:") > 0;
}

// The colour of a pixel the read-back probe reported ("probe: pixel x,y =
// r g b"), or {-1} when it was not reported.
inline std::vector<int> pixelAt(const std::string& out, const std::string& point) {
    for (const std::string& line : lines(out)) {
        const std::string key = "probe: pixel " + point + " = ";
        if (line.rfind(key, 0) == 0) {
            std::istringstream in(line.substr(key.size()));
            int r = 0, g = 0, b = 0;
            in >> r >> g >> b;
            return {r, g, b};
        }
    }
    return {-1};
}

// The build's program as another installation's: linked (or, across file
// systems, copied) to `folder`/`name`/quva, whose folder is then its program
// folder, so that its single-instance lock is its own.
inline fs::path installProgram(const WorkFolder& folder, const std::string& name) {
    const fs::path target = folder.path() / name / "quva";
    fs::create_directories(target.parent_path());
    std::error_code linkError;
    fs::create_hard_link(programPath(), target, linkError);
    if (linkError)
        fs::copy_file(programPath(), target);
    return target;
}

// Waits until `done` holds; false when the limit passes first.
inline bool waitUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(90)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Waits until the file exists; false when the limit passes first.
inline bool waitForFile(const fs::path& path, std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!fs::exists(path)) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

}  // namespace process_test
