#include "engine/core/usb_library.h"

#include <mutex>
#include <optional>

#include "engine/core/run_time_library.h"

namespace engine::usb_library {
namespace {

// A board made again runs a new thread, which may load while the old one ends.
std::mutex loadMutex;
std::string libraryFileName = kDefaultFileName;
std::optional<Functions> kept;

std::optional<Functions> loadFrom(const std::string& file, std::string& error) {
    // Never closed: links of earlier loads may still call through their tables.
    void* library = engine::run_time_library::open(file, error);
    if (!library)
        return std::nullopt;
    Functions table;
#define VEK_USB_RESOLVE(name)                                                                  \
    if (!engine::run_time_library::resolve(library, "libusb_" #name, table.name, file, error)) \
        return std::nullopt;
    VEK_USB_FUNCTIONS(VEK_USB_RESOLVE)
#undef VEK_USB_RESOLVE
    return table;
}

}  // namespace

void setFileName(const std::string& fileName) {
    std::lock_guard<std::mutex> lock(loadMutex);
    libraryFileName = fileName;
    kept.reset();
}

bool load(Functions& table, std::string& error) {
    std::lock_guard<std::mutex> lock(loadMutex);
    if (!kept)
        kept = loadFrom(libraryFileName, error);
    if (!kept)
        return false;
    table = *kept;
    return true;
}

}  // namespace engine::usb_library
