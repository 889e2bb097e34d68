/*
 * Turns the parameters into a Setup and passes start, frame and stop on to the process-wide reader
 * and panel. No state is kept here, so a frame step or a release without a panel does nothing.
 */
#include "devices/devices_service.h"

#include "base/vek_params.h"
#include "devices/keypanel/global_key_panel.h"
#include "devices/rfid/global_rfid.h"

namespace devices {

std::vector<std::string> splitPortList(const std::string& text) {
    std::vector<std::string> names;
    size_t start = 0;
    // The bound includes the text's size, so an empty last name is still visited and dropped. For
    // "a,b" start goes 0, 2, 4 and the loop ends.
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos)
            end = text.size();
        std::string name = text.substr(start, end - start);
        const size_t first = name.find_first_not_of(" \t");
        const size_t last = name.find_last_not_of(" \t");
        // A name of blanks alone has no first character to keep.
        if (first != std::string::npos)
            names.push_back(name.substr(first, last - first + 1));
        start = end + 1;
    }
    return names;
}

DevicesService::Setup DevicesService::Setup::fromParams(base::VekParams& params) {
    Setup setup;
    setup.keyPanel = params.getBool("keyboard_usb", false);
    setup.rfid.scanPorts = splitPortList(params.getString("rfid_ports"));
    setup.rfid.defaultKey = params.settings().rfidCardKey;
    return setup;
}

void DevicesService::start(const Setup& setup) {
    setRfidSettings(setup.rfid);
    if (setup.keyPanel)
        createGlobalUsbKeyThread();
}

void DevicesService::frameUpdate() {
    if (const auto panel = globalUsbKeyThread())
        panel->update();
}

void DevicesService::release() {
    releaseGlobalRfidThread();
    releaseGlobalUsbKeyThread();
}

}  // namespace devices
