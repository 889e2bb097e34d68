#pragma once
// An X server of a test's own: Xvfb on a display number it finds free
// itself (-displayfd), until killed or the end of the object; of one screen,
// or of the screens given ("640x480x24", "800x600x24": ":N.0" and ":N.1"),
// with the server's options after them ("+xinerama").
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace test_support {

class VirtualX {
public:
    explicit VirtualX(const std::vector<std::string>& screens = {"640x480x24"},
                      const std::vector<std::string>& options = {}) {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        const std::string fd = std::to_string(fds[1]);
        // Made before the fork: the child only closes and executes.
        std::vector<std::string> args{"Xvfb", "-displayfd", fd, "-nolisten", "tcp"};
        for (size_t i = 0; i < screens.size(); ++i)
            args.insert(args.end(), {"-screen", std::to_string(i), screens[i]});
        args.insert(args.end(), options.begin(), options.end());
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        _pid = fork();
        if (_pid == 0) {
            close(fds[0]);
            execvp("Xvfb", argv.data());
            _exit(127);
        }
        close(fds[1]);
        // The number and a line feed, once the server takes clients; nothing
        // when it ends first.
        char buffer[32] = {};
        ssize_t got = 0;
        while (_pid > 0 && got < static_cast<ssize_t>(sizeof(buffer)) - 1) {
            const ssize_t n = read(fds[0], buffer + got, sizeof(buffer) - 1 - static_cast<size_t>(got));
            if (n <= 0)
                break;
            got += n;
            if (buffer[got - 1] == '\n')
                break;
        }
        close(fds[0]);
        if (got > 0 && buffer[0] >= '0' && buffer[0] <= '9')
            _display = ":" + std::string(buffer, static_cast<size_t>(buffer[got - 1] == '\n' ? got - 1 : got));
    }
    ~VirtualX() { kill(SIGTERM); }
    VirtualX(const VirtualX&) = delete;
    VirtualX& operator=(const VirtualX&) = delete;

    // ":<number>"; empty when the server did not start.
    const std::string& display() const { return _display; }

    // Ends the server with the signal and waits for it.
    void kill(int signal) {
        if (_pid <= 0)
            return;
        ::kill(_pid, signal);
        waitpid(_pid, nullptr, 0);
        _pid = -1;
    }

private:
    pid_t _pid = -1;
    std::string _display;
};

}  // namespace test_support
