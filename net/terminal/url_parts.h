#pragma once
// Addresses of terminal clients and servers: scheme://host:port/path?query,
// every part optional, split without checking any part (the port stays
// text; it is resolved later, as a number or a service name).
#include <string>
#include <string_view>

namespace vek::int_network {

struct UrlParts {
    std::string query;   // from the first "?" (included) to the end
    std::string path;    // from the first "/" after the host start up to the query
    std::string scheme;  // the text before a leading "://"
    std::string host;
    std::string port;

    bool operator==(const UrlParts&) const = default;
};

// Never throws: a "?" before the first "/" after the host ends the path
// there, so "h?q/p" gives an empty path and the query "?q/p".
UrlParts parseUrl(std::string_view address);

}  // namespace vek::int_network
