/*
 * Runs parseUrl over a table of whole, partial and malformed addresses and compares all five parts
 * of each result.
 */
#include <gtest/gtest.h>

#include "net/terminal/url_parts.h"

namespace vek::int_network {
namespace {

struct Case {
    const char* address;
    UrlParts parts;  // query, path, scheme, host, port
};

TEST(ParseUrl, SplitsEveryPart) {
    const Case cases[] = {
        {"", {}},
        {"127.0.0.1:5000", {"", "", "", "127.0.0.1", "5000"}},
        {"tcp://10.0.0.2:7000/a?b=1", {"?b=1", "/a", "tcp", "10.0.0.2", "7000"}},
        {":5000", {"", "", "", "", "5000"}},
        {"hostname", {"", "", "", "hostname", ""}},
        {"host:80/x", {"", "/x", "", "host", "80"}},
        {"host:8080", {"", "", "", "host", "8080"}},
        {"tcp://", {"", "//", "", "tcp", ""}},
        {"h/p:1", {"", "/p:1", "", "h", ""}},
        {"://h:1", {"", "", "", "h", "1"}},
        {"tcp://:5000", {"", "", "tcp", "", "5000"}},
        {"h:port?x", {"?x", "", "", "h", "port"}},
        // A query before the path's slash: no reversed path, the query whole.
        {"h?q/p", {"?q/p", "", "", "h?q", ""}},
    };
    for (const Case& c : cases) {
        const UrlParts parts = parseUrl(c.address);
        // The address is the failure message, so a mismatch names its row.
        EXPECT_EQ(parts.scheme, c.parts.scheme) << c.address;
        EXPECT_EQ(parts.host, c.parts.host) << c.address;
        EXPECT_EQ(parts.port, c.parts.port) << c.address;
        EXPECT_EQ(parts.path, c.parts.path) << c.address;
        EXPECT_EQ(parts.query, c.parts.query) << c.address;
    }
}

}  // namespace
}  // namespace vek::int_network
