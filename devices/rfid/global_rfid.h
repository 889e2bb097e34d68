#pragma once
// The process's one RFID reader: made when a script first enables it, kept
// until the devices service is released (at process end), which stops its
// worker. The settings it starts with come from the service's start.
#include <memory>
#include <string>

#include "devices/rfid/rfid_thread.h"

namespace devices {

// Null until a script enables the reader.
std::shared_ptr<RfidThread> globalRfidThread();
// True when this call made the reader; false when one exists already (the
// port is then ignored).
bool enableGlobalRfidThread(const std::string& port);
void releaseGlobalRfidThread();

// What the next reader starts with.
void setRfidSettings(const RfidSettings& settings);

}  // namespace devices
