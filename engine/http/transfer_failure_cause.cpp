/*
 * Turns the outcome of a transfer into one line of text for an operator. An HTTP status is
 * reported first when there is one to blame; otherwise the libcurl result is looked up in a fixed
 * table, and a result the table lacks is given by its number. Nothing here keeps state or calls
 * libcurl: only its result constants are used.
 */
#include "engine/http/transfer_failure_cause.h"

#include <curl/curl.h>

#include <utility>

namespace engine {
namespace {

// Empty words leave the cause bare, so no empty pair of brackets is ever appended.
std::string withWords(std::string cause, const std::string& words) {
    return words.empty() ? cause : cause + " (" + words + ")";
}

// Several results may share the same words, as the TLS ones do; the library's own text in brackets
// is then what tells them apart.
struct Cause {
    int result;
    // Points at a string literal, which lets the table be constexpr and own no memory.
    const char* words;
};

// Every end a transfer of this engine can have, in an operator's words:
// the schemes, redirects and limits it sets (http_transfer_settings.h)
// decide which ones a transfer meets.
constexpr Cause kCauses[] = {
    {CURLE_FAILED_INIT, "the transfer could not be started"},
    {CURLE_UNSUPPORTED_PROTOCOL, "the address or a redirect leads to a scheme that is refused"},
    {CURLE_URL_MALFORMAT, "the address is malformed"},
    {CURLE_COULDNT_RESOLVE_PROXY, "the proxy's host name does not resolve"},
    {CURLE_COULDNT_RESOLVE_HOST, "the host name does not resolve"},
    {CURLE_COULDNT_CONNECT, "connection refused or server unreachable"},
    {CURLE_WEIRD_SERVER_REPLY, "the server's answer is not HTTP"},
    {CURLE_HTTP2, "the HTTP/2 exchange failed"},
    {CURLE_PARTIAL_FILE, "the answer ended before all of it came"},
    {CURLE_WRITE_ERROR, "the answer could not be kept"},
    {CURLE_READ_ERROR, "the request could not be read"},
    {CURLE_OUT_OF_MEMORY, "out of memory"},
    {CURLE_OPERATION_TIMEDOUT, "time-out: the server did not answer in time"},
    {CURLE_RANGE_ERROR, "the server does not resume an answer"},
    {CURLE_ABORTED_BY_CALLBACK, "the transfer was cancelled"},
    {CURLE_TOO_MANY_REDIRECTS, "too many redirects"},
    {CURLE_GOT_NOTHING, "the server closed the connection without a reply"},
    {CURLE_SEND_ERROR, "the connection broke while the request was sent"},
    {CURLE_RECV_ERROR, "the connection broke while the answer came"},
    {CURLE_BAD_CONTENT_ENCODING, "the answer's compression is damaged"},
    {CURLE_FILESIZE_EXCEEDED, "the answer is too large"},
    {CURLE_LOGIN_DENIED, "the server refused the login"},
    {CURLE_HTTP2_STREAM, "the HTTP/2 exchange failed"},
    {CURLE_SSL_CONNECT_ERROR, "the https connection is refused"},
    {CURLE_PEER_FAILED_VERIFICATION, "the https connection is refused"},
    {CURLE_SSL_CERTPROBLEM, "the https connection is refused"},
    {CURLE_SSL_CIPHER, "the https connection is refused"},
    {CURLE_SSL_CACERT_BADFILE, "the https connection is refused"},
    {CURLE_SSL_ISSUER_ERROR, "the https connection is refused"},
    {CURLE_SSL_PINNEDPUBKEYNOTMATCH, "the https connection is refused"},
    {CURLE_SSL_INVALIDCERTSTATUS, "the https connection is refused"},
    {CURLE_SSL_SHUTDOWN_FAILED, "the https connection is refused"},
    {CURLE_SSL_ENGINE_NOTFOUND, "the https connection is refused"},
    {CURLE_SSL_ENGINE_SETFAILED, "the https connection is refused"},
    {CURLE_SSL_ENGINE_INITFAILED, "the https connection is refused"},
    {CURLE_SSL_CRL_BADFILE, "the https connection is refused"},
    {CURLE_USE_SSL_FAILED, "the https connection is refused"},
};

}  // namespace

// For example, CURLE_PEER_FAILED_VERIFICATION with the words "expired" gives "the https connection
// is refused (expired)".
std::string transferFailureCause(int transferResult, int httpStatus, const std::string& libraryWords) {
    // A completed transfer can still carry a failure status: CURLE_OK with 404 gives "HTTP status
    // 404", and the library's words are dropped. A status of 0 or below names no answer, so it
    // falls through to the lookup.
    if ((transferResult == CURLE_OK || transferResult == CURLE_HTTP_RETURNED_ERROR) && httpStatus > 0)
        return "HTTP status " + std::to_string(httpStatus);
    for (const Cause& cause : kCauses)
        if (cause.result == transferResult)
            return withWords(cause.words, libraryWords);
    // Keeps the number so that a result without a table entry can still be identified.
    return withWords("another transfer fault, transfer error " + std::to_string(transferResult), libraryWords);
}

}  // namespace engine
