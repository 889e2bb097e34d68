/*
 * Keeps the one shared RFID reader and its start settings behind a mutex, so that enabling,
 * fetching and releasing it cannot interleave.
 */
#include "devices/rfid/global_rfid.h"

#include <mutex>

namespace devices {
namespace {

struct GlobalReader {
    std::mutex mutex;
    std::shared_ptr<RfidThread> reader;
    RfidSettings settings;
};

GlobalReader& global() {
    static GlobalReader instance;
    return instance;
}

}  // namespace

std::shared_ptr<RfidThread> globalRfidThread() {
    std::lock_guard<std::mutex> lock(global().mutex);
    return global().reader;
}

bool enableGlobalRfidThread(const std::string& port) {
    std::lock_guard<std::mutex> lock(global().mutex);
    if (global().reader)
        return false;
    global().reader = std::make_shared<RfidThread>(port, global().settings);
    return true;
}

void releaseGlobalRfidThread() {
    std::shared_ptr<RfidThread> reader;
    {
        std::lock_guard<std::mutex> lock(global().mutex);
        // The move empties the global, so a new reader can be enabled from here on. Anyone still
        // holding the old pointer keeps that reader running until they let go.
        reader = std::move(global().reader);
    }
    // Stopped outside the lock: the worker's stop takes a few milliseconds.
    reader.reset();
}

void setRfidSettings(const RfidSettings& settings) {
    std::lock_guard<std::mutex> lock(global().mutex);
    global().settings = settings;
}

}  // namespace devices
