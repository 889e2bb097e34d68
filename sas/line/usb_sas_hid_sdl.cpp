// The SAS interface board through SDL's HID layer. SDL speaks wide strings;
// the line keeps UTF-8, so every string crosses SDL_iconv_string here.
//
// SDL starts its HID layer on first use without a lock: a second thread
// that comes while the first still loads the layer's libraries calls
// through pointers not yet set. Every line's worker opens its board on a
// thread of its own, so the start, the search and the opening and closing
// of boards go through one lock; reads and writes of an open board do not.
#include <SDL.h>
#include <SDL_hidapi.h>

#include <cwchar>
#include <mutex>
#include <stdexcept>

#include "sas/line/usb_sas_hid.h"

namespace sas {
namespace {

constexpr unsigned short kVendor = 0x04D8;
constexpr unsigned short kProduct = 0x0778;
// Board strings are short; the buffer's own length is what SDL is told.
constexpr size_t kStringBuffer = 256;

std::mutex& hidLock() {
    static std::mutex lock;
    return lock;
}

// Starts the HID layer once; the caller holds hidLock().
bool hidStarted() {
    static const bool started = SDL_hid_init() == 0;
    return started;
}

std::string utf8FromWide(const wchar_t* wide) {
    if (!wide)
        return {};
    char* text = SDL_iconv_string("UTF-8", "WCHAR_T", reinterpret_cast<const char*>(wide),
                                  (SDL_wcslen(wide) + 1) * sizeof(wchar_t));
    if (!text)
        throw std::runtime_error("usb sas: string conversion");
    std::string result(text);
    SDL_free(text);
    return result;
}

std::wstring wideFromUtf8(const std::string& text) {
    char* wide = SDL_iconv_string("WCHAR_T", "UTF-8", text.c_str(), text.size() + 1);
    if (!wide)
        throw std::runtime_error("usb sas: string conversion");
    std::wstring result(reinterpret_cast<const wchar_t*>(wide));
    SDL_free(wide);
    return result;
}

class SdlBoard : public UsbSasHidBoard {
public:
    explicit SdlBoard(SDL_hid_device* device) : _device(device) {}
    ~SdlBoard() override {
        std::lock_guard<std::mutex> hold(hidLock());
        SDL_hid_close(_device);
    }
    SdlBoard(const SdlBoard&) = delete;
    SdlBoard& operator=(const SdlBoard&) = delete;

    int read(uint8_t* buffer, size_t size, int timeoutMs) override {
        return SDL_hid_read_timeout(_device, buffer, size, timeoutMs);
    }
    void write(const uint8_t* report, size_t size) override { SDL_hid_write(_device, report, size); }

    std::optional<std::string> serialNumber() override { return query(&SDL_hid_get_serial_number_string); }
    std::optional<std::string> manufacturer() override { return query(&SDL_hid_get_manufacturer_string); }
    std::optional<std::string> product() override { return query(&SDL_hid_get_product_string); }

private:
    template <class Query>
    std::optional<std::string> query(Query call) {
        wchar_t buffer[kStringBuffer] = {};
        if (call(_device, buffer, kStringBuffer) != 0)
            return std::nullopt;
        buffer[kStringBuffer - 1] = 0;
        return utf8FromWide(buffer);
    }

    SDL_hid_device* _device;
};

class SdlHid : public UsbSasHid {
public:
    std::vector<UsbSasDeviceInfo> enumerate() override {
        std::vector<UsbSasDeviceInfo> devices;
        std::lock_guard<std::mutex> hold(hidLock());
        if (!hidStarted())
            return devices;
        SDL_hid_device_info* list = SDL_hid_enumerate(kVendor, kProduct);
        try {
            for (const SDL_hid_device_info* d = list; d; d = d->next)
                devices.push_back({d->path ? d->path : "", utf8FromWide(d->serial_number), d->release_number,
                                   utf8FromWide(d->manufacturer_string), utf8FromWide(d->product_string)});
        } catch (...) {
            SDL_hid_free_enumeration(list);
            throw;
        }
        SDL_hid_free_enumeration(list);
        return devices;
    }

    std::unique_ptr<UsbSasHidBoard> open(const std::string& serialFilter) override {
        const std::wstring serial = wideFromUtf8(serialFilter);
        std::lock_guard<std::mutex> hold(hidLock());
        if (!hidStarted())
            return nullptr;
        SDL_hid_device* device = SDL_hid_open(kVendor, kProduct, serialFilter.empty() ? nullptr : serial.c_str());
        if (!device)
            return nullptr;
        SDL_hid_set_nonblocking(device, 1);
        return std::make_unique<SdlBoard>(device);
    }
};

}  // namespace

UsbSasHid& sdlUsbSasHid() {
    static SdlHid hid;
    return hid;
}

}  // namespace sas
