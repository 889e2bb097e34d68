#include "net/terminal/url_parts.h"

#include <algorithm>

namespace vek::int_network {

UrlParts parseUrl(std::string_view address) {
    UrlParts parts;
    const size_t end = address.size();
    const size_t query = std::min(address.find('?'), end);
    const size_t colon = address.find(':');
    size_t start = 0;
    // "host:80" has no scheme; "tcp://h" has, "tcp://" alone has not.
    if (colon != std::string_view::npos && end - colon > 3 && address.substr(colon, 3) == "://") {
        parts.scheme = address.substr(0, colon);
        start = colon + 3;
    }
    const size_t slash = std::min(address.find('/', start), end);
    const bool hasPath = slash != end;
    const size_t hostLimit = std::max(start, hasPath ? slash : query);
    const size_t hostEnd = std::min(address.find(':', start), hostLimit);
    parts.host = address.substr(start, hostEnd - start);
    if (hostEnd < hostLimit && address[hostEnd] == ':')
        parts.port = address.substr(hostEnd + 1, hostLimit - hostEnd - 1);
    // A query before the path's slash leaves the path empty.
    if (hasPath && slash < query)
        parts.path = address.substr(slash, query - slash);
    if (query != end)
        parts.query = address.substr(query);
    return parts;
}

}  // namespace vek::int_network
