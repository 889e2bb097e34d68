#pragma once
// The fixed limits of every HTTP transfer and the one setting an operator may
// change: where the trusted certificate authorities are.
#include <string>

namespace engine::http_settings {

constexpr long kConnectTimeoutSeconds = 30;
// A transfer slower than this many bytes per second for kLowSpeedSeconds is
// aborted. There is no overall time-out: a stream that keeps arriving may
// run for ever.
constexpr long kLowSpeedBytesPerSecond = 200;
constexpr long kLowSpeedSeconds = 10;
// Enough for any sane chain of redirects, and an end to redirect loops.
constexpr long kMaxRedirects = 10;
// Requests and redirects may use these schemes only.
constexpr const char* kAllowedProtocols = "http,https";
// The schemes of an https-only transfer, and of the redirects of any
// transfer that starts on https: a downgrade would hand what was asked for
// in private (and code fetched over verified https) to whoever sits on the
// plain connection.
constexpr const char* kSecureProtocols = "https";

// Whether the URL names the https scheme (in any case, as the transfer
// library reads it).
bool isHttpsUrl(const std::string& url);
// The schemes a redirect may use for a transfer that starts at this URL.
const char* redirectProtocolsFor(const std::string& url);

// A CA bundle file or a CA folder (told apart by what exists on disk); empty
// means the system's store. Never a way to switch verification off.
void setCertificateAuthority(const std::string& fileOrFolder);
std::string certificateAuthority();

}  // namespace engine::http_settings
