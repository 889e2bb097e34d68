#pragma once
// Which serial device names the process is using, and for what, so that one
// worker keeps another from probing a port it is already probing; and the
// candidate serial devices under /dev.
//
// A claim is a set of bits on a name; two claims on one name that share a
// bit cannot both be granted. Bit 0 marks a port that the RFID reader's
// search probes. A script's RS-232 port shares its device (any number of
// them may hold it): sharing never refuses, but a search that finds the name
// shared leaves the port alone.
#include <cstdint>
#include <string>
#include <vector>

namespace devices {

inline constexpr uint8_t kRfidSearchClaim = 1;
// Reported in tryLock's `before` while some holder shares the name.
inline constexpr uint8_t kSharedClaim = 0x80;

class SerialPortLock {
public:
    explicit SerialPortLock(std::string portName = {}) : _name(std::move(portName)) {}
    ~SerialPortLock() { release(); }
    SerialPortLock(const SerialPortLock&) = delete;
    SerialPortLock& operator=(const SerialPortLock&) = delete;

    // True when the claim is granted; `before` receives the bits the name
    // held (with kSharedClaim while shared), also when refused.
    bool tryLock(int bits, uint8_t* before = nullptr);
    // Shares the name (once per holder); never refused.
    void share();
    // Gives back the held bits and the share, if any.
    void release();
    // Another name: what is held on the old one is given back first.
    void setPort(const std::string& portName);

    const std::string& portName() const { return _name; }
    uint8_t heldBits() const { return _held; }

private:
    std::string _name;
    uint8_t _held = 0;
    bool _sharing = false;
};

// The bits (with kSharedClaim) that the name holds now; for tests and checks.
uint8_t serialPortClaims(const std::string& portName);
// Whether the registry has an entry for the name.
bool serialPortListed(const std::string& portName);

// Appends "/dev/<entry>" for every entry of `directory` whose name begins
// with "ttyACM", "ttyS", "ttyUSB", "tty." or "cu.", in directory order; false
// (list unchanged) when the directory cannot be opened.
bool getSerialPortNames(std::vector<std::string>& names, const std::string& directory = "/dev/");

}  // namespace devices
