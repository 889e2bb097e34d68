// The texts a server hands the updater and the remote configuration, on
// arbitrary bytes: "ver.html", "sign.html" with its canonical text, and a
// configuration file (lines, hexadecimal, deciphering, the payload's
// counted fields) and its payload read directly. Every input is read or
// refused; only the documented conversion errors of a configuration file's
// first line may leave.
#include <cstdint>
#include <stdexcept>
#include <string>

#include "net/remote_config/config_file.h"
#include "net/update/sign_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    (void)vek::parseVersionText(text);
    if (const auto list = vek::parseSignList(text)) {
        (void)vek::signedText(*list);
        (void)vek::isPlainFileName(list->name);
    }
    (void)vek::readConfigPayload(text);
    vek::ConfigCheck check;  // no key: nothing is accepted, everything is read
    try {
        (void)vek::checkConfigFile(text, check);
    } catch (const std::invalid_argument&) {
    } catch (const std::out_of_range&) {
    }
    return 0;
}
