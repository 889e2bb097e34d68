/*
 * Checks the port, then the host, and writes `endpoint` only when both pass.
 */
#include "net/terminal/numeric_endpoint.h"

#include <charconv>

namespace vek::int_network {

bool numericEndpoint(const std::string& host, const std::string& port, asio::ip::tcp::endpoint& endpoint) {
    unsigned number = 0;
    const auto [end, failure] = std::from_chars(port.data(), port.data() + port.size(), number);
    // The digits must reach the end of the text: "80a" stops at the a and fails, as does 70000,
    // beyond a 16-bit port.
    if (port.empty() || failure != std::errc() || end != port.data() + port.size() || number > 65535)
        return false;
    asio::error_code error;
    const asio::ip::address_v4 address = asio::ip::make_address_v4(host.empty() ? "127.0.0.1" : host, error);
    if (error)
        return false;
    endpoint = asio::ip::tcp::endpoint(address, static_cast<uint16_t>(number));
    return true;
}

}  // namespace vek::int_network
