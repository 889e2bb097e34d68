#include "engine/http/transfer_failure_cause.h"

#include <curl/curl.h>

namespace engine {
namespace {

std::string withWords(std::string cause, const std::string& words) {
    return words.empty() ? cause : cause + " (" + words + ")";
}

}  // namespace

std::string transferFailureCause(int transferResult, int httpStatus, const std::string& libraryWords) {
    switch (transferResult) {
        case CURLE_OK:
        case CURLE_HTTP_RETURNED_ERROR:
            if (httpStatus > 0)
                return "HTTP status " + std::to_string(httpStatus);
            break;
        case CURLE_COULDNT_CONNECT:
            return withWords("connection refused or server unreachable", libraryWords);
        case CURLE_OPERATION_TIMEDOUT:
            return withWords("time-out: the server did not answer in time", libraryWords);
        case CURLE_COULDNT_RESOLVE_HOST:
            return withWords("the host name does not resolve", libraryWords);
        case CURLE_FILESIZE_EXCEEDED:
            return withWords("the answer is too large", libraryWords);
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
            return withWords("the https connection is refused", libraryWords);
        default:
            break;
    }
    return withWords("transfer error " + std::to_string(transferResult), libraryWords);
}

}  // namespace engine
