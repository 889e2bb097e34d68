/*
 * Builds signed configuration files for the tests: the payload is filled, signed, written to
 * bytes, enciphered if it is whole blocks, and put as hexadecimal under a readable first line.
 * Callers can pair their own first line with an altered payload.
 */
#include "config_files.h"

namespace remote_config_test {

update_test::UpdateKeys& testKeys() {
    static update_test::UpdateKeys keys;
    return keys;
}

vek::ConfigPayload signedPayload(uint32_t number, uint16_t configId, const std::string& script) {
    vek::ConfigPayload payload;
    payload.number = number;
    payload.configId = configId;
    payload.script = script;
    payload.trailer = "end";
    // Signed last, because the message is built from the fields above.
    payload.signature = testKeys().signRaw(vek::signedConfigMessage(payload));
    return payload;
}

std::string toHex(const std::string& bytes) { return update_test::hexOf(bytes); }

std::string configFile(const std::string& firstLine, const vek::ConfigPayload& payload) {
    std::string bytes = vek::writeConfigPayload(payload);
    if (!bytes.empty() && bytes.size() % 8 == 0)
        vek::encipherConfigPayload(bytes, base::defaultRemoteConfigCipherParams());
    return firstLine + "\n" + toHex(bytes);
}

std::string configFile(uint32_t number, uint32_t configId, const std::string& script) {
    // The line keeps all 32 bits of the id, the payload 16: 65537 becomes 1 there.
    return configFile(std::to_string(number) + ";" + std::to_string(configId),
                      signedPayload(number, static_cast<uint16_t>(configId), script));
}

}  // namespace remote_config_test
