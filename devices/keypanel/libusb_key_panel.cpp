// The key panel over a libusb context of its own, called through the
// engine core's run-time table of the library, which the board link shares.
#include <libusb.h>

#include <string>

#include "devices/keypanel/key_panel_usb.h"
#include "engine/core/usb_library.h"

namespace devices {
namespace {

constexpr uint16_t kVendor = 0x10C4;
constexpr uint16_t kProduct = 0x0003;
constexpr int kInterface = 0;

// Builds up in three stages, library, context and device handle, and each is remembered so that a
// repeated open() resumes where the last one failed. A close() drops only the handle, and a
// reconnect reuses the library and the context.
class LibusbKeyPanel final : public KeyPanelUsb {
public:
    // The handle must go before its context, as libusb requires.
    ~LibusbKeyPanel() override {
        close();
        exit();
    }

    int open() override {
        if (!_loaded) {
            std::string error;
            if (!engine::usb_library::load(_usb, error))
                return LIBUSB_ERROR_NOT_SUPPORTED;
            _loaded = true;
        }
        if (!_context) {
            if (const int rc = _usb.init(&_context); rc != 0) {
                // Keeps exit() from ending a context that was never made.
                _context = nullptr;
                return rc;
            }
        }
        // Overwrites the handle, so a close() must come between two opens.
        _handle = _usb.open_device_with_vid_pid(_context, kVendor, kProduct);
        if (!_handle)
            return LIBUSB_ERROR_NOT_FOUND;
        _usb.set_auto_detach_kernel_driver(_handle, 1);
        // When the claim fails the handle stays set, and the caller's close() frees it.
        return _usb.claim_interface(_handle, kInterface);
    }

    void close() override {
        if (!_handle)
            return;
        _usb.release_interface(_handle, kInterface);
        _usb.close(_handle);
        _handle = nullptr;
    }

    void exit() override {
        if (_context)
            _usb.exit(_context);
        _context = nullptr;
    }

    int bulkTransfer(uint8_t endpoint, uint8_t* data, int length, int& transferred, unsigned timeoutMs) override {
        // Callers read 0 bytes even when the call fails before it moves any data.
        transferred = 0;
        return _usb.bulk_transfer(_handle, endpoint, data, length, &transferred, timeoutMs);
    }

    int clearHalt(uint8_t endpoint) override { return _usb.clear_halt(_handle, endpoint); }

private:
    engine::usb_library::Functions _usb;
    bool _loaded = false;
    libusb_context* _context = nullptr;
    libusb_device_handle* _handle = nullptr;
};

}  // namespace

std::unique_ptr<KeyPanelUsb> makeLibusbKeyPanel() { return std::make_unique<LibusbKeyPanel>(); }

}  // namespace devices
