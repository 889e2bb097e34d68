#pragma once
// One configuration file (the body of a reply, and the cached file): line 1
// "number;configuration id", line 2 the enciphered payload in hexadecimal.
// The payload carries the RSA signature, the number, the configuration id,
// the Lua text to run and a trailer; the signature covers a message rebuilt
// from the parsed values (u16 1, u32 number, u16 id, u16 low bits of the
// text's length, the text), checked with the update key.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/remote_config/config_cipher.h"

namespace vek {

struct ConfigPayload {
    std::string signature;
    uint32_t number = 0;
    uint16_t configId = 0;
    std::string script;
    std::string trailer;
};

// Lines split at CR LF, LF CR, CR or LF; the text after the last break is a
// line too.
std::vector<std::string> splitConfigLines(std::string_view text);

// The payload's fields in order; reading stops at its end (later fields keep
// their initial values), but a text whose count runs past the end refuses
// the whole payload.
std::optional<ConfigPayload> readConfigPayload(std::string_view bytes);

// The bytes the server signs.
std::string signedConfigMessage(const ConfigPayload& payload);

// The payload's bytes in the server's layout (tests and tools that make files).
std::string writeConfigPayload(const ConfigPayload& payload);

// What a check needs to know.
struct ConfigCheck {
    uint32_t appliedNumber = 0;
    uint32_t configId = 1;
    base::RemoteConfigCipherParams cipher = base::defaultRemoteConfigCipherParams();
    std::string publicKey;
};

// A configuration file is at most this long: its three texts are at most
// 65,535 bytes each, so that no file the server makes comes near it, in
// hexadecimal with its first line. A longer one is refused unread.
constexpr size_t kMaxConfigFileBytes = 512 * 1024;

// The accepted payload of a file, or nothing: fewer than two lines or
// fields, a number not above the applied one, another configuration id (in
// line 1 or in the payload), bad hexadecimal, a payload that does not read,
// a signature that does not hold. `refusal`, when given, says why a file
// was refused; it stays empty for a file that is no newer than the applied
// one (nothing to take, nothing wrong). A line-1 field that is no number
// throws the conversion's std::invalid_argument or std::out_of_range.
std::optional<ConfigPayload> checkConfigFile(std::string_view file, const ConfigCheck& check,
                                             std::string* refusal = nullptr);

// What a check made of a file: the payload to apply, or the reason it was
// refused, or neither (nothing newer). Throws nothing.
struct ConfigVerdict {
    std::optional<ConfigPayload> payload;
    std::string refusal;
};
ConfigVerdict judgeConfigFile(std::string_view file, const ConfigCheck& check);

}  // namespace vek
