#pragma once
// A back-office server for the tests: plain HTTP on 127.0.0.1 in a thread of
// its own, speaking the server side of the message format. It deciphers each
// request, keeps it, and answers either through a handler per server
// function (the usual case: one result element per query, under the
// server's session id) or through a handler of the whole request, which may
// also send broken bodies or HTTP errors.
//
// Handlers run on the server's thread, one request at a time.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/params_settings.h"
#include "script/tree_var.h"

namespace backoffice_test {

class BackOfficeTestServer {
public:
    // What the server sends back for one request.
    struct Answer {
        int httpStatus = 200;
        // Sent as it is instead of the enciphered reply tree when set.
        std::optional<std::string> rawBody;
        qm2::tree_var_t reply;
        // Header lines added to the answer ("Location: ...").
        std::vector<std::string> headers;
    };
    // One query element of a request to its result element.
    using QueryHandler = std::function<qm2::tree_var_t(const qm2::tree_var_t& query)>;
    // A whole decoded request (null when it did not decode) to the answer.
    using RequestHandler = std::function<Answer(const qm2::tree_var_t& request)>;

    explicit BackOfficeTestServer(const base::BackOfficeCipherParams& cipher = base::defaultBackOfficeCipherParams());
    ~BackOfficeTestServer();
    BackOfficeTestServer(const BackOfficeTestServer&) = delete;
    BackOfficeTestServer& operator=(const BackOfficeTestServer&) = delete;

    bool started() const { return _port > 0; }
    // "http://127.0.0.1:<port>/bo/%s": the client's URL template.
    std::string urlTemplate() const;

    // Queries of `func` are answered by the handler; a function without one
    // gets the element error 404 "no such function".
    void onQuery(const std::string& func, QueryHandler handler);
    // Replaces the per-function answer for every request while set.
    void onRequest(RequestHandler handler);
    // The "sid" of per-function answers (empty at first).
    void setSid(const std::string& sid);

    // The requests seen so far, decoded, and the paths they were posted to.
    std::vector<qm2::tree_var_t> requests();
    std::vector<std::string> paths();
    // Forgets the requests seen and every handler; the sid becomes empty.
    void reset();

    // The answer made from the query handlers for a request.
    Answer answerByFunction(const qm2::tree_var_t& request);

private:
    void serve();
    void handleConnection(int fd);
    std::string respond(const std::string& path, const std::string& body);

    base::BackOfficeCipherParams _cipher;
    int _listenFd = -1;
    int _wakeFds[2] = {-1, -1};
    int _port = 0;
    std::thread _thread;

    std::mutex _mutex;
    std::map<std::string, QueryHandler> _queryHandlers;
    RequestHandler _requestHandler;
    std::string _sid;
    std::vector<qm2::tree_var_t> _requests;
    std::vector<std::string> _paths;
};

// Result elements: the value (a tree) in the compact encoding as "data",
// optionally with an "info" map; or an element "error".
qm2::tree_var_t resultWithData(const qm2::tree_var_t& value);
qm2::tree_var_t resultWithError(int32_t code, const std::string& text);
// The "par" of a query element decoded from the compact encoding (null when absent).
qm2::tree_var_t queryParameter(const qm2::tree_var_t& query);

}  // namespace backoffice_test
