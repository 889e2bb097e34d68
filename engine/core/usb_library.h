#pragma once
// libusb, opened at run time by the board thread when it first looks for the
// board (or the key panel's worker when it first looks for the panel) rather
// than by the dynamic loader before main: libusb and the libudev it brings in
// cost the terminal's start milliseconds, and nothing but the board link and
// the key panel call them, through the table of the load.
#include <libusb.h>

#include <string>

namespace engine::usb_library {

// Every libusb function the board link and the key panel call: X(name) stands for libusb_<name>.
#define VEK_USB_FUNCTIONS(X)         \
    X(init)                          \
    X(exit)                          \
    X(open_device_with_vid_pid)      \
    X(set_auto_detach_kernel_driver) \
    X(claim_interface)               \
    X(release_interface)             \
    X(close)                         \
    X(bulk_transfer)                 \
    X(clear_halt)                    \
    X(error_name)

// One pointer per function, typed by libusb's own declaration.
struct Functions {
#define VEK_USB_POINTER(name) decltype(&::libusb_##name) name = nullptr;
    VEK_USB_FUNCTIONS(VEK_USB_POINTER)
#undef VEK_USB_POINTER
};

constexpr const char* kDefaultFileName = "libusb-1.0.so.0";

// For tests: the file the next load opens (a missing or unfit one), and the
// table of an earlier load is forgotten so that the next load opens it.
void setFileName(const std::string& fileName);

// The table, loaded by the first call of the process and kept for the rest of
// it; any thread may call it. False when the library cannot be opened or lacks
// a function, with the file's name and the loader's own text in `error`; a
// failed load keeps nothing, so the next call tries again.
bool load(Functions& table, std::string& error);

}  // namespace engine::usb_library
