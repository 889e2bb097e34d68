#pragma once
// Configuration files as the server makes them, signed with a test key.
#include <cstdint>
#include <string>

#include "net/remote_config/config_file.h"
#include "tests/net/update/update_keys.h"

namespace remote_config_test {

update_test::UpdateKeys& testKeys();

// The payload signed by the test key (its signature field is replaced).
vek::ConfigPayload signedPayload(uint32_t number, uint16_t configId, const std::string& script);

// "<number>;<id>" LF hex of the enciphered payload (unenciphered when its
// length is no multiple of 8).
std::string configFile(const std::string& firstLine, const vek::ConfigPayload& payload);
std::string configFile(uint32_t number, uint32_t configId, const std::string& script);

std::string toHex(const std::string& bytes);

}  // namespace remote_config_test
