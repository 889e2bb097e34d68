#pragma once
// A pseudo-terminal pair for serial tests: the port under test opens the
// slave by its path, the test plays the peer on the master.
#include <cstdint>
#include <string>
#include <vector>

namespace devices::testing {

class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    const std::string& slavePath() const { return _path; }
    int master() const { return _master; }

    void send(const std::vector<uint8_t>& bytes) const;
    // What has arrived within `waitMs` (stops early once `atLeast` came).
    std::vector<uint8_t> receive(size_t atLeast, int waitMs) const;
    // The peer hangs up: reads on the slave then fail.
    void closeMaster();

private:
    int _master = -1;
    int _slave = -1;  // kept open so that the slave stays usable between opens
    std::string _path;
};

}  // namespace devices::testing
