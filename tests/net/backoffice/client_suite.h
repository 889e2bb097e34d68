#pragma once
// A suite that plays the main thread, runs the HTTP worker and one fake
// back-office server for all its cases, and makes a client per case whose
// engine time the case sets.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/http/http_request_task.h"
#include "net/backoffice/client_main.h"
#include "tests/net/backoffice/support/backoffice_test_server.h"
#include "tests/support/http/served_suite.h"

namespace backoffice_test {

class ClientSuite : public http_test::ServedSuite<BackOfficeTestServer> {
protected:
    void TearDown() override {
        // A transfer still running must end before the next case.
        if (client && client->exchangeState() == vek::ClientMain::Exchange::Sent)
            pump->runUntil([&] { return client->exchangeState() != vek::ClientMain::Exchange::Sent; });
        client.reset();
    }

    vek::ClientMain::Settings settings(int32_t pingMs = 0) {
        vek::ClientMain::Settings s;
        s.pingMs = pingMs;
        s.urlTemplate = server->urlTemplate();
        s.allowPlainHttp = true;  // the loopback server speaks plain http
        s.engineTime = [this] { return now; };
        return s;
    }
    vek::ClientMain& makeClient(vek::ClientMain::Settings s) {
        client = std::make_shared<vek::ClientMain>(std::move(s));
        return *client;
    }
    vek::ClientMain& makeClient() { return makeClient(settings()); }

    // Queues a query whose done callback counts its calls.
    std::shared_ptr<vek::ClientQuery> ask(const std::string& func, int32_t app = 0, const std::string& par = {}) {
        auto counter = std::make_shared<int>(0);
        auto query = client->query(app, func, par, [counter](const std::shared_ptr<vek::ClientQuery>&) { ++*counter; });
        doneCounts.push_back(counter);
        return query;
    }
    int doneCalls(size_t index) const { return *doneCounts.at(index); }

    // One whole exchange: the update that sends, the frames until the reply
    // (or failure) has arrived, and the update that processes it.
    void exchange() {
        client->update();
        ASSERT_EQ(client->exchangeState(), vek::ClientMain::Exchange::Sent) << "nothing was sent";
        awaitReply();
        client->update();
    }
    // Frames until the batch under way has its reply (or failure).
    void awaitReply() {
        ASSERT_TRUE(pump->runUntil([&] { return client->exchangeState() == vek::ClientMain::Exchange::Done; }));
    }

    // The answer of one exchange: the reply tree enciphered, or raw bytes.
    static void answerWith(const qm2::tree_var_t& reply) {
        server->onRequest([reply](const qm2::tree_var_t&) {
            BackOfficeTestServer::Answer answer;
            answer.reply = reply;
            return answer;
        });
    }
    static void answerWithBody(const std::string& body, int status = 200) {
        server->onRequest([body, status](const qm2::tree_var_t&) {
            BackOfficeTestServer::Answer answer;
            answer.rawBody = body;
            answer.httpStatus = status;
            return answer;
        });
    }

    int32_t now = 0;
    std::shared_ptr<vek::ClientMain> client;
    std::vector<std::shared_ptr<int>> doneCounts;
};

// A reply map: "sid" and a "result" vector of the given elements.
qm2::tree_var_t replyOf(const std::string& sid, std::vector<qm2::tree_var_t> results);
// An element answering `func` queries by echoing their "par" as "data".
qm2::tree_var_t echoParameter(const qm2::tree_var_t& query);

}  // namespace backoffice_test
