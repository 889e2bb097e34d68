#include "devices/devices_service.h"

#include <cctype>

#include "base/logging.h"
#include "base/vek_params.h"
#include "devices/keypanel/global_key_panel.h"
#include "devices/rfid/global_rfid.h"

namespace devices {

std::vector<std::string> splitPortList(const std::string& text) {
    std::vector<std::string> names;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos)
            end = text.size();
        std::string name = text.substr(start, end - start);
        const size_t first = name.find_first_not_of(" \t");
        const size_t last = name.find_last_not_of(" \t");
        if (first != std::string::npos)
            names.push_back(name.substr(first, last - first + 1));
        start = end + 1;
    }
    return names;
}

bool parseCardKey(const std::string& text, std::array<uint8_t, 6>& key) {
    if (text.size() != 12)
        return false;
    std::array<uint8_t, 6> bytes{};
    for (size_t i = 0; i < 12; ++i) {
        const int c = std::tolower(static_cast<unsigned char>(text[i]));
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            return false;
        bytes[i / 2] = static_cast<uint8_t>(bytes[i / 2] << 4 | digit);
    }
    key = bytes;
    return true;
}

DevicesService::Setup DevicesService::Setup::fromParams(base::VekParams& params) {
    Setup setup;
    setup.keyPanel = params.getBool("keyboard_usb", false);
    setup.rfid.scanPorts = splitPortList(params.getString("rfid_ports"));
    const std::string key = params.getString("rfid_key");
    // The key itself stays out of the log.
    if (!key.empty() && !parseCardKey(key, setup.rfid.defaultKey)) {
        LOG_ERROR << "rfid_key: twelve hexadecimal digits expected; the default key is used";
    }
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
