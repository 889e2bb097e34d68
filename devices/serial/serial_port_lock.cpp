/*
 * Keeps one table, for this process only, of which port names are claimed and how. A
 * SerialPortLock takes exclusive bits with tryLock or joins as a sharer, remembers what it holds
 * and gives it all back in release; setPort does that before it takes a new name. The free
 * functions that ask about claims read the same table under the same mutex. Listing the device
 * nodes of a directory stands apart and does not look at the claims.
 */
#include "devices/serial/serial_port_lock.h"

#include <dirent.h>

#include <array>
#include <cstring>
#include <map>
#include <mutex>
#include <string_view>

namespace devices {
namespace {

struct Entry {
    uint8_t bits = 0;
    int sharers = 0;
};

struct Registry {
    std::mutex mutex;
    std::map<std::string, Entry> ports;
};

Registry& registry() {
    static Registry instance;
    return instance;
}

uint8_t reported(const Entry& entry) { return entry.bits | (entry.sharers > 0 ? kSharedClaim : 0); }

// serialPortListed goes by the mere presence of an entry, so one whose last claim has gone must
// not stay.
void dropIfEmpty(std::map<std::string, Entry>& ports, std::map<std::string, Entry>::iterator at) {
    if (at->second.bits == 0 && at->second.sharers == 0)
        ports.erase(at);
}

}  // namespace

bool SerialPortLock::tryLock(int bits, uint8_t* before) {
    const auto wanted = static_cast<uint8_t>(bits & 0x7F);
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto [at, inserted] = r.ports.try_emplace(_name);
    if (before)
        *before = inserted ? 0 : reported(at->second);
    // All or nothing: with bit value 2 held, asking for 3 fails and takes neither. The object's
    // own bits count as held too; sharers do not stand in the way.
    if (at->second.bits & wanted)
        return false;
    at->second.bits |= wanted;
    _held |= wanted;
    return true;
}

void SerialPortLock::share() {
    if (_sharing)
        return;
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    ++r.ports[_name].sharers;
    _sharing = true;
}

void SerialPortLock::release() {
    if (_held == 0 && !_sharing)
        return;
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (auto at = r.ports.find(_name); at != r.ports.end()) {
        // tryLock grants no bit that is already held, so clearing those in _held leaves the claims
        // of others alone.
        at->second.bits &= static_cast<uint8_t>(~_held);
        if (_sharing)
            --at->second.sharers;
        dropIfEmpty(r.ports, at);
    }
    _held = 0;
    _sharing = false;
}

void SerialPortLock::setPort(const std::string& portName) {
    if (portName == _name)
        return;
    release();
    _name = portName;
}

uint8_t serialPortClaims(const std::string& portName) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    const auto at = r.ports.find(portName);
    return at == r.ports.end() ? 0 : reported(at->second);
}

bool serialPortListed(const std::string& portName) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.ports.count(portName) != 0;
}

bool getSerialPortNames(std::vector<std::string>& names, const std::string& directory) {
    static constexpr std::array<std::string_view, 5> kPrefixes = {"ttyACM", "ttyS", "ttyUSB", "tty.", "cu."};
    DIR* dir = ::opendir(directory.c_str());
    if (!dir)
        return false;
    // /dev and /dev/ both give /dev/ttyUSB0. Names are added behind those already in the vector,
    // in the order readdir gives them.
    std::string folder = directory;
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        for (std::string_view prefix : kPrefixes) {
            if (name.substr(0, prefix.size()) == prefix) {
                names.push_back(folder + std::string(name));
                break;
            }
        }
    }
    ::closedir(dir);
    return true;
}

}  // namespace devices
