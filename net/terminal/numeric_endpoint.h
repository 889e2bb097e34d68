#pragma once
// An address whose host is a dotted IPv4 address (empty: the local host,
// 127.0.0.1) and whose port is a number needs no resolver: its endpoint is
// made at once, so nothing waits for a name service.
#include <asio.hpp>

#include <string>

namespace vek::int_network {

// False (and `endpoint` untouched) when the host or the port needs the
// resolver, or the port is out of range.
bool numericEndpoint(const std::string& host, const std::string& port, asio::ip::tcp::endpoint& endpoint);

}  // namespace vek::int_network
