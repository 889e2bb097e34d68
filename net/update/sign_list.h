#pragma once
// The update server's two small texts: "ver.html" (the newest build number)
// and "sign.html" (the signed description of one program file: its name,
// size, build, platform, SHA-256 digest and the RSA signature over the
// canonical text of those values, not over the file's bytes).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vek {

struct SignInfo {
    std::string name;
    int32_t size = -1;
    int32_t build = -1;
    int32_t system = -1;
    int32_t systemType = -1;
    std::string digest;     // 64 upper-case hexadecimal digits
    std::string signature;  // hexadecimal text
};

// The newest build number at the start of "ver.html" (std::stol rules, taken
// as 32 bits); nothing for an empty or non-numeric text.
std::optional<int32_t> parseVersionText(std::string_view text);

// The first five non-empty lines of a list (CR counts as LF); nothing when
// there are fewer, or a number does not convert.
std::optional<SignInfo> parseSignList(std::string_view text);

// name LF size LF build SP system SP systemType LF digest, numbers in
// decimal, no LF at the end: what the server signs.
std::string signedText(const SignInfo& info);

// A name that stays one file inside the staging folder: not empty, not "."
// or "..", no "/", "\" or zero byte. A signed list naming anything else is
// refused.
bool isPlainFileName(std::string_view name);

}  // namespace vek
