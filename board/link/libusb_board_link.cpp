// The board link over libusb's default context, called through the table of
// the library that the link's first open loads.
#include <cstdio>
#include <stdexcept>
#include <string>

#include "board/link/board_link.h"
#include "engine/core/usb_library.h"

namespace board {
namespace {

// The link claims one interface of the device and uses two bulk endpoints, 0x01 to the board and
// 0x81 from it; the high bit marks the direction towards the host.
constexpr uint16_t kVendor = 0x04D8;
constexpr uint16_t kProduct = 0x0777;
constexpr int kInterface = 0;
constexpr unsigned char kOut = 0x01;
constexpr unsigned char kIn = 0x81;
constexpr unsigned kWriteTimeoutMs = 1500;
constexpr unsigned kReadTimeoutMs = 300;
constexpr unsigned kFlushTimeoutMs = 50;
constexpr int kFlushReads = 3;

class LibusbBoardLink final : public TX_BoardLink {
public:
    ~LibusbBoardLink() override { close(); }

    // False means only that no matching device could be opened, so the caller may look again.
    // Every other failure throws. Either way the flags record how far it got, and the next open()
    // or close() undoes just that.
    bool open() override {
        // The old handle and context must be given back through the table they came from, before
        // load() fills _usb again.
        close();
        // Thrown like a failed initialisation: the board thread reports it
        // and looks for the board again later.
        if (std::string error; !engine::usb_library::load(_usb, error))
            throw std::runtime_error(error);
        if (const int rc = _usb.init(nullptr); rc != 0)
            throw usbError("libusb_init() failed: ", rc);
        // Set directly after init, so that close() also ends the context when a later step throws
        // or finds no device.
        _contextOpen = true;
        _handle = _usb.open_device_with_vid_pid(nullptr, kVendor, kProduct);
        if (!_handle)
            return false;
        // The result is ignored because not every platform supports this; if a driver still holds
        // the interface, the claim below fails and reports it.
        _usb.set_auto_detach_kernel_driver(_handle, 1);
        if (const int rc = _usb.claim_interface(_handle, kInterface); rc != 0)
            throw usbError("libusb_claim_interface failed: ", rc);
        _claimed = true;
        // Throws away replies left from an earlier session, which would otherwise be read as the
        // answer to the first packet. Timeouts are expected here, and a silent board costs about 3
        // x 50 = 150 ms.
        for (int i = 0; i < kFlushReads; ++i) {
            unsigned char junk[64];
            int got = 0;
            _usb.bulk_transfer(_handle, kIn, junk, sizeof junk, &got, kFlushTimeoutMs);
        }
        return true;
    }

    // Undoes open() in reverse: interface, handle, context. It copes with a half-finished open and
    // does nothing when repeated.
    void close() override {
        if (_handle) {
            if (_claimed)
                _usb.release_interface(_handle, kInterface);
            _usb.close(_handle);
            _handle = nullptr;
            _claimed = false;
        }
        if (_contextOpen) {
            _usb.exit(nullptr);
            _contextOpen = false;
        }
    }

    // A timeout throws even if some bytes went out. Without an error the count may still be below
    // length, so the caller must compare them.
    size_t bulkWrite(const uint8_t* bytes, size_t length) override {
        int sent = 0;
        const int rc = _usb.bulk_transfer(_handle, kOut, const_cast<unsigned char*>(bytes), int(length), &sent,
                                            kWriteTimeoutMs);
        if (rc != 0)
            throw usbError("libusb_bulk_transfer write failed: ", rc);
        return size_t(sent);
    }

    // A failed read returns 0 just like an empty one; the caller sees no reply instead of an
    // exception.
    size_t bulkRead(uint8_t* buffer, size_t capacity) override {
        int got = 0;
        const int rc = _usb.bulk_transfer(_handle, kIn, buffer, int(capacity), &got, kReadTimeoutMs);
        if (rc != 0) {
            std::fprintf(stderr, "libusb_bulk_transfer read failed: %s", _usb.error_name(rc));
            return 0;
        }
        return size_t(got);
    }

private:
    std::runtime_error usbError(const char* what, int code) const {
        return std::runtime_error(std::string(what) + _usb.error_name(code));
    }

    engine::usb_library::Functions _usb;  // of the last open's load
    libusb_device_handle* _handle = nullptr;
    bool _contextOpen = false;
    bool _claimed = false;
};

}  // namespace

std::unique_ptr<TX_BoardLink> makeLibusbBoardLink() { return std::make_unique<LibusbBoardLink>(); }

}  // namespace board
