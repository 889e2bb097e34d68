#pragma once
// What ended a failed transfer, in an operator's words, for the lines of
// the downloads a terminal cannot run without (its configuration, its
// bundle): the answer's HTTP status, a connection refused or a server out
// of reach, a time-out, a host name that does not resolve, an https
// connection refused, an answer too large, each followed by the transfer
// library's own words in brackets where it gave some.
#include <string>

namespace engine {

std::string transferFailureCause(int transferResult, int httpStatus, const std::string& libraryWords);

}  // namespace engine
