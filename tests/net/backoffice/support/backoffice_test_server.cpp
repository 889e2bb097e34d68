/*
 * Serves one HTTP connection at a time on a loopback port, from a thread that the constructor
 * starts and the destructor stops through a pipe. Each connection is read up to its announced
 * length, deciphered, recorded and then answered, either by the whole-request handler or by
 * looking up one handler per query. The test thread sets handlers and reads the records while the
 * server runs, so both sides take the mutex for that shared state, but handlers are called without
 * it.
 */
#include "tests/net/backoffice/support/backoffice_test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <stdexcept>

#include "net/backoffice/backoffice_message.h"
#include "script/tree_codec.h"

namespace backoffice_test {

namespace {

// A stuck client must not hold a test for long; real requests arrive at once.
constexpr int kReadTimeoutMs = 5000;

// Header names may arrive in any case, so they are compared in lower case. The cast keeps bytes
// above 127 from reaching tolower as negative values, which it does not accept.
std::string lowerCase(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Reads until the headers and the announced body are in, or the peer stops.
bool readRequest(int fd, std::string& path, std::string& body) {
    std::string data;
    size_t headerEnd = std::string::npos;
    size_t contentLength = 0;
    char buffer[4096];
    for (;;) {
        // The 4 is the blank line's "\r\n\r\n". With headerEnd at 100 and a body of 48 bytes,
        // reading goes on until 152 bytes are in.
        if (headerEnd != std::string::npos && data.size() >= headerEnd + 4 + contentLength)
            break;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, kReadTimeoutMs) <= 0)
            return false;
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        data.append(buffer, static_cast<size_t>(n));
        // The search covers all data so far, so a terminator split between two reads is still
        // found. Once found, the headers are not parsed again.
        if (headerEnd == std::string::npos && (headerEnd = data.find("\r\n\r\n")) != std::string::npos) {
            const std::string headers = lowerCase(data.substr(0, headerEnd));
            const size_t at = headers.find("content-length:");
            // 15 is the length of "content-length:"; stoul skips the space after it and stops at
            // the line end. Without this header the body counts as empty.
            if (at != std::string::npos)
                contentLength = std::stoul(headers.substr(at + 15));
        }
    }
    // The path lies between the first two spaces: in "POST /bo/x HTTP/1.1" they are at 4 and 10,
    // which gives the 5 characters "/bo/x".
    const size_t firstSpace = data.find(' ');
    const size_t secondSpace = data.find(' ', firstSpace + 1);
    path = data.substr(firstSpace + 1, secondSpace - firstSpace - 1);
    body = data.substr(headerEnd + 4, contentLength);
    return true;
}

void writeAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // A client that stops reading and closes must not end the test with SIGPIPE.
        const ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        // send may take only part of the bytes, so the next round continues after them.
        done += static_cast<size_t>(n);
    }
}

}  // namespace

BackOfficeTestServer::BackOfficeTestServer(const base::BackOfficeCipherParams& cipher) : _cipher(cipher) {
    _listenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free one, and getsockname writes it back into address. On
    // any failure _port stays 0 and no thread starts, which started() reports.
    socklen_t length = sizeof address;
    if (_listenFd < 0 || bind(_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(_listenFd, 16) != 0 || getsockname(_listenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        pipe2(_wakeFds, O_CLOEXEC) != 0)
        return;
    _port = ntohs(address.sin_port);
    _thread = std::thread([this] { serve(); });
}

BackOfficeTestServer::~BackOfficeTestServer() {
    if (_thread.joinable()) {
        const char stop = 's';
        (void)!write(_wakeFds[1], &stop, 1);
        // The thread finishes the connection it is handling before it sees the stop byte. Joining
        // comes before closing, as the thread still uses these descriptors.
        _thread.join();
    }
    for (int fd : {_listenFd, _wakeFds[0], _wakeFds[1]})
        if (fd >= 0)
            close(fd);
}

std::string BackOfficeTestServer::urlTemplate() const {
    return "http://127.0.0.1:" + std::to_string(_port) + "/bo/%s";
}

void BackOfficeTestServer::onQuery(const std::string& func, QueryHandler handler) {
    std::lock_guard lock(_mutex);
    _queryHandlers[func] = std::move(handler);
}

void BackOfficeTestServer::onRequest(RequestHandler handler) {
    std::lock_guard lock(_mutex);
    _requestHandler = std::move(handler);
}

void BackOfficeTestServer::setSid(const std::string& sid) {
    std::lock_guard lock(_mutex);
    _sid = sid;
}

std::vector<qm2::tree_var_t> BackOfficeTestServer::requests() {
    // Returns a copy, so the caller can examine it while the server keeps recording.
    std::lock_guard lock(_mutex);
    return _requests;
}

std::vector<std::string> BackOfficeTestServer::paths() {
    std::lock_guard lock(_mutex);
    return _paths;
}

void BackOfficeTestServer::reset() {
    std::lock_guard lock(_mutex);
    _queryHandlers.clear();
    _requestHandler = nullptr;
    _sid.clear();
    _requests.clear();
    _paths.clear();
}

BackOfficeTestServer::Answer BackOfficeTestServer::answerByFunction(const qm2::tree_var_t& request) {
    Answer answer;
    answer.reply = qm2::tree_var_t(qm2::makeMap());
    qm2::tree_var_t results(qm2::makeVector());
    std::map<std::string, QueryHandler> handlers;
    {
        std::lock_guard lock(_mutex);
        answer.reply["sid"] = _sid;
        // Copied so that the handlers run without the lock; a handler may then call onQuery or
        // setSid itself without deadlock.
        handlers = _queryHandlers;
    }
    if (request.isMap())
        if (const qm2::tree_var_t* queries = request.find(std::string("query")); queries && queries->isVector())
            for (const qm2::tree_var_t& query : queries->vector()) {
                const qm2::tree_var_t* func = query.isMap() ? query.find(std::string("func")) : nullptr;
                const auto handler = func && func->isText() ? handlers.find(func->asString()) : handlers.end();
                // Each query adds exactly one element, in request order, so results match queries
                // by position. A missing or non-text "func" also gets the 404 element.
                results.push_back(handler != handlers.end() ? handler->second(query)
                                                            : resultWithError(404, "no such function"));
            }
    answer.reply["result"] = results;
    return answer;
}

void BackOfficeTestServer::serve() {
    for (;;) {
        pollfd fds[2] = {{_listenFd, POLLIN, 0}, {_wakeFds[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0)
            continue;
        // Checked before accepting, so a waiting connection cannot delay the stop.
        if (fds[1].revents)
            return;
        const int fd = accept4(_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
            handleConnection(fd);
            close(fd);
        }
    }
}

void BackOfficeTestServer::handleConnection(int fd) {
    std::string path, body;
    // An incomplete request is neither recorded nor answered; the caller just closes the
    // connection.
    if (!readRequest(fd, path, body))
        return;
    writeAll(fd, respond(path, body));
}

std::string BackOfficeTestServer::respond(const std::string& path, const std::string& body) {
    const std::optional<qm2::tree_var_t> request = vek::decodeRequest(body, _cipher);
    RequestHandler handler;
    {
        std::lock_guard lock(_mutex);
        // Recorded before the handler runs, with a null tree for a body that did not decode, so
        // requests() and paths() keep matching indexes.
        _requests.push_back(request.value_or(qm2::tree_var_t()));
        _paths.push_back(path);
        handler = _requestHandler;
    }
    const qm2::tree_var_t decoded = request.value_or(qm2::tree_var_t());
    const Answer answer = handler ? handler(decoded) : answerByFunction(decoded);
    // A raw body that is set but empty is still sent as it is, because the optional is tested and
    // not its text.
    const std::string reply = answer.rawBody ? *answer.rawBody : vek::encodeReply(answer.reply, _cipher);
    std::string head = "HTTP/1.1 " + std::to_string(answer.httpStatus) +
                       " Answer\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n";
    for (const std::string& line : answer.headers)
        head += line + "\r\n";
    return head + "Content-Length: " + std::to_string(reply.size()) + "\r\n\r\n" + reply;
}

qm2::tree_var_t resultWithData(const qm2::tree_var_t& value) {
    qm2::tree_var_t element(qm2::makeMap());
    // The value is encoded here on its own and travels as text inside the reply tree, so the
    // reader decodes twice: first the reply, then "data".
    element["data"] = qm2::serialize(value);
    return element;
}

qm2::tree_var_t resultWithError(int32_t code, const std::string& text) {
    qm2::tree_var_t error(qm2::makeMap());
    error["id"] = code;
    error["text"] = text;
    qm2::tree_var_t element(qm2::makeMap());
    element["error"] = error;
    return element;
}

qm2::tree_var_t queryParameter(const qm2::tree_var_t& query) {
    const qm2::tree_var_t* par = query.isMap() ? query.find(std::string("par")) : nullptr;
    return par ? qm2::unserialize(par->asString()) : qm2::tree_var_t();
}

}  // namespace backoffice_test
