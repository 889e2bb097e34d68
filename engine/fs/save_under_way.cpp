/*
 * Keeps one process-wide list, guarded by a mutex, of the saves now running. The constructor adds
 * an entry pointing at the object's own path, the destructor takes it out and then logs a save
 * that ran past kSlowSave. Meanwhile longest() reads the front entry from another thread.
 */
#include "engine/fs/save_under_way.h"

#include <cstdio>
#include <list>
#include <mutex>

#include "engine/core/log.h"

namespace engine::file {
namespace {

struct Running {
    // Points at the owner's _path, so the entry must go before the owner does; its address also
    // tells two saves of the same file apart.
    const std::string* path;
    std::chrono::steady_clock::time_point began;
};

// Never destroyed: the stop's watch may look while static destructors run.
struct Saves {
    std::mutex mutex;
    std::list<Running> running;  // oldest first
};

Saves& saves() {
    static Saves* const state = new Saves();
    return *state;
}

}  // namespace

SaveUnderWay::SaveUnderWay(std::string path) : _path(std::move(path)), _began(std::chrono::steady_clock::now()) {
    std::lock_guard hold(saves().mutex);
    saves().running.push_back({&_path, _began});
}

SaveUnderWay::~SaveUnderWay() {
    {
        std::lock_guard hold(saves().mutex);
        saves().running.remove_if([&](const Running& r) { return r.path == &_path; });
    }
    const auto taken =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - _began);
    // The cast drops fractions: 1000.9 ms counts as 1000 and is not logged.
    if (taken > kSlowSave)
        log::warning("%s", slowSaveLine(_path, taken).c_str());
}

bool SaveUnderWay::longest(std::string& path, std::chrono::milliseconds& taken) {
    std::lock_guard hold(saves().mutex);
    if (saves().running.empty())
        return false;
    const Running& oldest = saves().running.front();
    // Copied under the lock, since the owner may be destroyed once it is released.
    path = *oldest.path;
    taken = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - oldest.began);
    return true;
}

std::string SaveUnderWay::seconds(std::chrono::milliseconds taken) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(taken.count()) / 1000.0);
    return text;
}

std::string SaveUnderWay::slowSaveLine(const std::string& path, std::chrono::milliseconds taken) {
    return "slow disk: saving " + path + " took " + seconds(taken) + " s (bookings wait for their disk)";
}

}  // namespace engine::file
