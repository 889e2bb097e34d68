#pragma once
// Starts loopback_server.py (beside this file) on 127.0.0.1 (HTTP, or HTTPS
// with a certificate and key), optionally serving the files of a folder under
// /files/, and talks to its control channel, which counts the connections and
// requests the server saw and injects faults, without adding HTTP traffic.
#include <sys/types.h>

#include <cstdio>
#include <string>

namespace http_test {

class LoopbackServer {
public:
    struct Tls {
        std::string certificateFile;
        std::string keyFile;
    };

    // Without a folder, /files/ answers 404.
    LoopbackServer();
    explicit LoopbackServer(const Tls& tls);
    explicit LoopbackServer(const std::string& root);
    LoopbackServer(const std::string& root, const Tls& tls);
    // On a port chosen by the test (0: any free one), so that a server can
    // come back where a client already looks for it.
    LoopbackServer(const std::string& root, int port);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    bool started() const { return _port > 0; }
    int port() const { return _port; }
    // "http://127.0.0.1:<port>" + path, or https for a TLS server.
    std::string url(const std::string& path) const;
    // The same path under another host name that also resolves to 127.0.0.1.
    std::string urlWithHost(const std::string& host, const std::string& path) const;

    int connections();
    int requests();
    // Requests whose path starts with the prefix.
    int count(const std::string& prefix);
    void reset();
    // The next `times` requests of /files/<name> (-1: all) fail as `kind`
    // (see loopback_server.py).
    void fault(const std::string& name, const std::string& kind, int times);

private:
    void start(const std::string& root, const Tls* tls, int port = 0);
    std::string command(const std::string& line);

    pid_t _pid = -1;
    int _port = 0;
    bool _tls = false;
    FILE* _toServer = nullptr;
    FILE* _fromServer = nullptr;
};

}  // namespace http_test
