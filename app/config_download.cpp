/*
 * Shortens a URL for the log to scheme, host and path, dropping query, fragment and user part.
 */
#include "app/config_download.h"

#include <algorithm>

namespace vek {

std::string urlForLog(const std::string& url) {
    std::string result = url.substr(0, url.find_first_of("?#"));
    const size_t scheme = result.find("://");
    const size_t hostStart = scheme == std::string::npos ? 0 : scheme + 3;
    const size_t hostEnd = std::min(result.find('/', hostStart), result.size());
    const size_t at = result.rfind('@', hostEnd == 0 ? 0 : hostEnd - 1);
    if (at != std::string::npos && at >= hostStart && at < hostEnd)
        result.erase(hostStart, at + 1 - hostStart);
    return result;
}

}  // namespace vek
