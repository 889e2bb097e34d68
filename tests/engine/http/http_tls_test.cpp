// HTTPS through the worker against loopback servers whose certificates come
// from a test authority made at test time: verification is always on, and the
// CA setting only chooses what to trust.
#include <gtest/gtest.h>

#include <curl/curl.h>

#include "task_probe.h"
#include "tests/support/http/test_certificates.h"
#include "worker_suite.h"

namespace {

using engine::AsyncTask;
using engine::HttpRequestTask;
using http_test::LoopbackServer;
using http_test::TestCertificates;

// Runs real HTTPS transfers against four loopback servers that the suite shares and that differ in
// the certificate they present: a right one, one for another host, an expired one and one not yet
// valid. The certificate authority is a static setting of HttpRequestTask, not of one task, so it
// must be set before each run or the choice of an earlier test stays in force. fetch does this,
// pumps the main thread until the task is no longer busy and returns it for its outcome to be
// checked; tests that build their own task set the authority first.
class HttpTls : public ::testing::Test {
protected:
    // When the certificates cannot be made, this returns early and the server pointers stay null.
    // SetUp then fails each test before it can use them.
    static void SetUpTestSuite() {
        pump = new http_test::MainThreadPump();
        HttpRequestTask::init();
        certificates = new TestCertificates();
        if (!certificates->made())
            return;
        rightServer = new LoopbackServer(
            LoopbackServer::Tls{certificates->serverCertificate(), certificates->serverKey()});
        wrongHostServer = new LoopbackServer(
            LoopbackServer::Tls{certificates->wrongHostCertificate(), certificates->wrongHostKey()});
        expiredServer = new LoopbackServer(
            LoopbackServer::Tls{certificates->expiredCertificate(), certificates->expiredKey()});
        futureServer = new LoopbackServer(
            LoopbackServer::Tls{certificates->futureCertificate(), certificates->futureKey()});
    }
    // The worker is released first, so that no transfer still runs when the pump and the servers
    // are deleted. After an early return from the setup the server pointers are null, and deleting
    // those does nothing.
    static void TearDownTestSuite() {
        HttpRequestTask::release();
        HttpRequestTask::setCertificateAuthority("");
        delete pump;
        delete rightServer;
        delete wrongHostServer;
        delete expiredServer;
        delete futureServer;
        delete certificates;
    }
    void SetUp() override {
        // This check has to come first: it leaves SetUp on failure, and the next one would
        // otherwise dereference servers that were never created.
        ASSERT_TRUE(certificates->made()) << "openssl could not make the test certificates";
        ASSERT_TRUE(rightServer->started() && wrongHostServer->started() && expiredServer->started() &&
                    futureServer->started());
    }

    // Fetches the URL with the given CA setting; the task's outcome is returned.
    static engine::intrusive_ptr<HttpRequestTask> fetch(const std::string& authority, const std::string& url) {
        HttpRequestTask::setCertificateAuthority(authority);
        auto task = HttpRequestTask::create();
        task->setUrl(url);
        task->run();
        // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void.
        // After a time-out the task is therefore returned while still busy, and the caller's own
        // checks fail as well.
        EXPECT_TRUE(pump->runUntil([&] { return !task->isBusy(); }));
        return task;
    }

    static inline http_test::MainThreadPump* pump = nullptr;
    static inline TestCertificates* certificates = nullptr;
    static inline LoopbackServer* rightServer = nullptr;
    static inline LoopbackServer* wrongHostServer = nullptr;
    static inline LoopbackServer* expiredServer = nullptr;
    static inline LoopbackServer* futureServer = nullptr;
};

TEST_F(HttpTls, AServerCertifiedByTheConfiguredAuthorityIsAccepted) {
    struct Case {
        const char* name;
        std::string authority;
    };
    // The authority may be a single file or a folder of certificates, and both forms go through
    // the same setting.
    for (const Case& c : {Case{"CA file", certificates->caFile()}, Case{"CA folder", certificates->caFolder()}}) {
        SCOPED_TRACE(c.name);
        auto task = fetch(c.authority, rightServer->url("/bytes/300"));
        EXPECT_EQ(task->getStatus(), AsyncTask::status_completed);
        EXPECT_EQ(task->getHttpStatus(), 200);
        EXPECT_EQ(task->getResponse().size(), 300u);
    }
}

// Each failure also says why, in the TLS library's words, for the log: an
// operator must tell an expired certificate from a wrong authority.
TEST_F(HttpTls, VerificationFailuresFailTheTaskWithoutAResponseAndSayWhy) {
    struct Case {
        const char* name;
        std::string authority;
        const LoopbackServer* server;
        int transferResult;
        const char* reason;
    };
    // The reasons are searched for as parts of the message. They are the wording of libcurl and
    // its TLS library, so another TLS library may need other texts here.
    const std::vector<Case> cases = {
        {"system store does not know the test authority", "", rightServer, CURLE_PEER_FAILED_VERIFICATION,
         "unable to get local issuer certificate"},
        {"an unrelated authority", certificates->otherCaFile(), rightServer, CURLE_PEER_FAILED_VERIFICATION,
         "unable to get local issuer certificate"},
        {"certificate for another host", certificates->caFile(), wrongHostServer, CURLE_PEER_FAILED_VERIFICATION,
         "no alternative certificate subject name matches"},
        {"certificate past its end date", certificates->caFile(), expiredServer, CURLE_PEER_FAILED_VERIFICATION,
         "SSL certificate problem: certificate has expired"},
        {"certificate before its start date", certificates->caFile(), futureServer, CURLE_PEER_FAILED_VERIFICATION,
         "SSL certificate problem: certificate is not yet valid"},
        {"missing CA file is no way around the check", certificates->folder() + "/missing.pem", rightServer,
         CURLE_SSL_CACERT_BADFILE, "missing.pem"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto task = fetch(c.authority, c.server->url("/bytes/300"));
        EXPECT_EQ(task->getStatus(), AsyncTask::status_failed);
        EXPECT_EQ(task->getTransferResult(), c.transferResult);
        // The handshake fails before any request is sent, so there is no status line and the
        // status is 0, not the -1 of a task that never ran.
        EXPECT_EQ(task->getHttpStatus(), 0);
        EXPECT_TRUE(task->getResponse().empty());
        EXPECT_NE(task->getTransferError().find(c.reason), std::string::npos) << task->getTransferError();
    }
    // The last case left a missing CA file configured. This fetch shows that a new setting takes
    // effect on the next transfer and that earlier failures leave no error text behind.
    auto task = fetch(certificates->caFile(), rightServer->url("/bytes/3"));
    EXPECT_EQ(task->getStatus(), AsyncTask::status_completed);
    EXPECT_EQ(task->getTransferError(), "") << "a transfer that succeeds has nothing to say";
}

TEST_F(HttpTls, ARedirectToAnUnverifiedServerFails) {
    // The first hop passes, since its server has a good certificate. Only the target's certificate
    // is wrong, so the check must be made again for each server a redirect leads to.
    const std::string target = wrongHostServer->url("/bytes/10");
    auto task = fetch(certificates->caFile(), rightServer->url("/redirect-to?" + target));
    EXPECT_EQ(task->getStatus(), AsyncTask::status_failed);
    EXPECT_EQ(task->getTransferResult(), CURLE_PEER_FAILED_VERIFICATION);
}

TEST_F(HttpTls, AnHttpsTransferNeverFollowsARedirectDownToPlainHttp) {
    LoopbackServer plainServer;
    ASSERT_TRUE(plainServer.started());
    for (const char* scheme : {"https", "HTTPS"}) {
        SCOPED_TRACE(scheme);
        std::string start = rightServer->url("/redirect-to?" + plainServer.url("/bytes/10"));
        // Both spellings are five letters long, so this swaps the scheme in place. A
        // case-sensitive test for "https" would miss the second one and let the redirect through.
        start.replace(0, 5, scheme);
        auto task = fetch(certificates->caFile(), start);
        EXPECT_EQ(task->getStatus(), AsyncTask::status_failed);
        EXPECT_EQ(task->getTransferResult(), CURLE_UNSUPPORTED_PROTOCOL);
    }
    // The result code alone would not show whether something was sent before the refusal; the
    // plain server's own count does.
    EXPECT_EQ(plainServer.requests(), 0);
}

TEST_F(HttpTls, APlainTransferMayBeRedirectedUpToHttps) {
    LoopbackServer plainServer;
    ASSERT_TRUE(plainServer.started());
    // The way up is allowed: the request starts in plain text, and the 10 bytes come from the
    // verified server.
    auto task = fetch(certificates->caFile(), plainServer.url("/redirect-to?" + rightServer->url("/bytes/10")));
    EXPECT_EQ(task->getStatus(), AsyncTask::status_completed);
    EXPECT_EQ(task->getResponse().size(), 10u);
}

// An https-only task leaves the scheme to the transfer library, which reads
// more URL forms as plain http than "http://": one without a scheme is
// guessed to be http, and "http:/" with one slash is taken as "http://".
TEST_F(HttpTls, AnHttpsOnlyTransferSendsNothingOverPlainHttpHoweverTheUrlIsWritten) {
    LoopbackServer plainServer;
    ASSERT_TRUE(plainServer.started());
    const std::string plain = plainServer.url("/bytes/10");  // "http://127.0.0.1:<port>/bytes/10"
    const std::string hostAndPath = plain.substr(plain.find("//") + 2);
    struct Case {
        const char* name;
        std::string url;
    };
    const std::vector<Case> cases = {
        {"http://", plain},
        {"HTTP://", "HTTP://" + hostAndPath},
        {"no scheme", hostAndPath},
        {"http:/ with one slash", "http:/" + hostAndPath},
        {"https redirected down to http", rightServer->url("/redirect-to?" + plain)},
    };
    HttpRequestTask::setCertificateAuthority(certificates->caFile());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto task = HttpRequestTask::create();
        task->setUrl(c.url);
        task->setHttpsOnly(true);
        task->run();
        ASSERT_TRUE(pump->runUntil([&] { return !task->isBusy(); }));
        EXPECT_EQ(task->getStatus(), AsyncTask::status_failed);
        EXPECT_EQ(task->getTransferResult(), CURLE_UNSUPPORTED_PROTOCOL);
        EXPECT_TRUE(task->getResponse().empty());
    }
    // Still 0 after all five cases, the redirect included, where only the secure server was
    // contacted.
    EXPECT_EQ(plainServer.requests(), 0);

    // What the restriction is for: without it the library does send those.
    for (const std::string& url : {hostAndPath, "http:/" + hostAndPath}) {
        SCOPED_TRACE(url);
        auto task = fetch(certificates->caFile(), url);
        EXPECT_EQ(task->getStatus(), AsyncTask::status_completed);
    }
    // Exactly the two fetches of the loop above, as the count stood at 0 before it.
    EXPECT_EQ(plainServer.requests(), 2);

    auto secure = HttpRequestTask::create();
    secure->setUrl(rightServer->url("/redirect/2"));
    secure->setHttpsOnly(true);
    secure->run();
    ASSERT_TRUE(pump->runUntil([&] { return !secure->isBusy(); }));
    EXPECT_EQ(secure->getStatus(), AsyncTask::status_completed) << "https and its redirects on https pass";
    EXPECT_EQ(secure->getResponse().size(), 16u);
}

TEST_F(HttpTls, KeepAliveReusesTheVerifiedConnection) {
    HttpRequestTask::setCertificateAuthority(certificates->caFile());
    // Earlier tests use this server too, so its counts are cleared before the numbers below are
    // taken.
    rightServer->reset();
    auto task = HttpRequestTask::create();
    task->setUrl(rightServer->url("/bytes/10"));
    for (int i = 0; i < 3; ++i) {
        task->run();
        ASSERT_TRUE(pump->runUntil([&] { return !task->isBusy(); }));
        EXPECT_EQ(task->getStatus(), AsyncTask::status_completed);
    }
    EXPECT_EQ(rightServer->requests(), 3);
    // Three requests on one connection: the second and third run skip the handshake and rely on
    // the check made for the first.
    EXPECT_EQ(rightServer->connections(), 1);
}

}  // namespace
