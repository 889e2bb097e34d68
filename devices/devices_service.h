#pragma once
// The serial and USB peripherals' front door in the host's service list. The
// start makes the USB key panel when `keyboard_usb` is true and gives the
// RFID reader (made later, when a script enables it) its settings; the frame
// step counts the panel's lamps down; the release stops the reader and the
// panel. Script RS-232 ports live with their Lua objects.
//
// Settings: `keyboard_usb` (boolean, false); `rfid_ports`, the ports a
// reader search tries, comma-separated (empty: every candidate under /dev);
// `rfid_key`, the card key used where a script's key is short (a key
// setting, base/key_settings.h: six bytes, default FFFFFFFFFFFF). Throws
// std::runtime_error naming a key setting that is not well formed.
#include <string>
#include <vector>

#include "devices/rfid/rfid_thread.h"

namespace base {
class VekParams;
}

namespace devices {

struct DevicesService {
    struct Setup {
        bool keyPanel = false;
        RfidSettings rfid;

        static Setup fromParams(base::VekParams& params);
    };

    static void start(const Setup& setup);
    static void frameUpdate();
    static void release();
};

// "a,b" gives {"a", "b"}; blanks around names and empty names are dropped.
std::vector<std::string> splitPortList(const std::string& text);

}  // namespace devices
