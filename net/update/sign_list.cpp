/*
 * Reads the server's texts into values, turning failed number conversions into an empty result,
 * and rebuilds from a parsed list the text its signature covers.
 */
#include "net/update/sign_list.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "net/update/update_crypto.h"

namespace vek {

std::optional<int32_t> parseVersionText(std::string_view text) {
    try {
        // stol stops at the first character that is no digit, so "139 x" gives 139; text without a
        // leading number throws.
        return static_cast<int32_t>(std::stol(std::string(text)));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<SignInfo> parseSignList(std::string_view text) {
    std::string unified(text);
    std::replace(unified.begin(), unified.end(), '\r', '\n');
    const std::vector<std::string> lines = splitString(unified, "\n");
    if (lines.size() < 5)
        return std::nullopt;
    try {
        SignInfo info;
        info.name = lines[0];
        info.size = std::stoi(lines[1]);
        const std::vector<std::string> platform = splitString(lines[2], " ");
        if (platform.size() < 3)
            return std::nullopt;
        info.build = std::stoi(platform[0]);
        info.system = std::stoi(platform[1]);
        info.systemType = std::stoi(platform[2]);
        info.digest = lines[3];
        info.signature = lines[4];
        return info;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::string signedText(const SignInfo& info) {
    // Numbers are written afresh from the parsed values, so a size served as "0120" is signed text
    // "120".
    return info.name + "\n" + std::to_string(info.size) + "\n" + std::to_string(info.build) + " " +
           std::to_string(info.system) + " " + std::to_string(info.systemType) + "\n" + info.digest;
}

bool isPlainFileName(std::string_view name) {
    // The length 3 is explicit because the zero byte would otherwise end the literal and drop out
    // of the set.
    return !name.empty() && name != "." && name != ".." && name.find_first_of(std::string_view("/\\\0", 3)) ==
                                                                 std::string_view::npos;
}

}  // namespace vek
