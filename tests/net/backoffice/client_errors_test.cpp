// Every way an exchange can end badly: the session check, a lost connection,
// an unreadable reply, server errors for the batch or for one query, and
// the sticky client error that scripts poll.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include "engine/http/http_request_task.h"
#include "net/backoffice/backoffice_message.h"
#include "script/tree_codec.h"
#include "tests/net/backoffice/client_suite.h"
#include "tests/support/http/loopback_server.h"
#include "tests/support/http/test_certificates.h"
#include "tests/support/log_capture.h"

namespace backoffice_test {
namespace {

using test_support::LogCapture;

// Each test prepares a bad or unusual answer, sends queries through a client and checks three
// places: the query, the client's own error and the log. A failed transfer ends the batch with
// code 28, a reply that came but can't be taken with 30, and a wrong session with 11, while errors
// named by the server keep their own code and text. A query's error ends that query; the client's
// error stays until it is reset, apart from a lost connection, which overwrites it. The check
// below covers what a failed query must look like.
void expectEnded(const vek::ClientQuery& query, int32_t code, const std::string& text) {
    EXPECT_FALSE(query.busy);
    EXPECT_TRUE(query.error);
    EXPECT_EQ(query.errorCode, code);
    EXPECT_EQ(query.errorText, text);
    EXPECT_TRUE(query.data.empty());
    EXPECT_FALSE(query.done) << "the done callback of a failed query is dropped";
}

// A URL template whose port nobody listens on.
std::string closedPortTemplate() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port in the address is still zero, so the system picks a free one and getsockname reads
    // back which.
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    // Closed without ever listening, so a connection to this port is refused at once and the test
    // need not wait for a timeout.
    close(fd);
    return "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/bo/%s";
}

// The shape of an error for a whole batch: both "id" and "text" must be there, as a reply with
// only one of them counts as bad data.
qm2::tree_var_t errorMap(int32_t code, const std::string& text) {
    qm2::tree_var_t error(qm2::makeMap());
    error["id"] = code;
    error["text"] = text;
    return error;
}

TEST_F(ClientSuite, AReplyUnderAnotherSessionFailsEveryQueryWithSidWrong) {
    makeClient();
    client->setSid("S1");
    server->setSid("S2");
    server->onQuery("f", echoParameter);
    auto a = ask("f");
    auto b = ask("f");
    exchange();
    EXPECT_EQ(server->requests().at(0).find(std::string("sid"))->asString(), "S1");
    expectEnded(*a, 11, "sid wrong");
    expectEnded(*b, 11, "sid wrong");
    EXPECT_EQ(doneCalls(0) + doneCalls(1), 0);
    EXPECT_TRUE(client->hasError());
    EXPECT_EQ(client->getErrorCode(), 11);
    EXPECT_EQ(client->getSid(), "S1") << "a mismatch keeps the session the client holds";

    // The client still holds S1, so once the server answers under S1 again, the next query passes
    // without a new login.
    server->setSid("S1");
    auto c = ask("f");
    exchange();
    EXPECT_FALSE(c->error) << "the matching session is accepted";
    EXPECT_EQ(doneCalls(2), 1);
}

TEST_F(ClientSuite, ALoginBatchAdoptsTheRepliedSessionEvenWhenEmpty) {
    makeClient();
    server->onQuery("login", echoParameter);
    // The empty session id is tried as well: a login must replace "old" even with nothing, or the
    // client would go on sending a session the server no longer has.
    for (const std::string sid : {"fresh", ""}) {
        client->setSid("old");
        server->setSid(sid);
        // The function name and application 1000 together make the batch a login, and only then is
        // a different session in the reply adopted.
        auto login = ask("login", 1000);
        exchange();
        EXPECT_FALSE(login->error) << sid;
        EXPECT_EQ(client->getSid(), sid);
    }
    // The same function under another application is no login.
    client->setSid("old");
    server->setSid("other");
    auto notLogin = ask("login", 5);
    exchange();
    expectEnded(*notLogin, 11, "sid wrong");
}

TEST_F(ClientSuite, ASessionExpiredAtTheServerEmptiesTheSessionId) {
    makeClient();
    client->setSid("S1");
    // The reply carries the client's own session, so the session check passes and the error below
    // is what ends the batch.
    qm2::tree_var_t reply = replyOf("S1", {});
    reply["error"] = errorMap(11, "session expired");
    answerWith(reply);
    auto a = ask("f");
    auto b = ask("f");
    exchange();
    expectEnded(*a, 11, "session expired");
    expectEnded(*b, 11, "session expired");
    // The code is 11, as for a session mismatch, but here the server itself declared the session
    // dead, so the client lets go of it.
    EXPECT_EQ(client->getSid(), "");
    EXPECT_EQ(client->getErrorText(), "session expired");
}

TEST_F(ClientSuite, ABatchErrorEndsEveryQueryWithTheServersCodeAndText) {
    makeClient();
    qm2::tree_var_t reply(qm2::makeMap());  // no "result" at all
    reply["error"] = errorMap(77, "maintenance");
    answerWith(reply);
    auto a = ask("f");
    exchange();
    // The missing "result" does not make this a bad reply: the batch's error is taken first,
    // otherwise the code would be 30.
    expectEnded(*a, 77, "maintenance");
    EXPECT_EQ(client->getSid(), "") << "only code 11 touches the session";
}

// An element's error belongs to its own query: the queries after it in the
// batch still take their results, and their done callbacks run.
TEST_F(ClientSuite, AnElementErrorEndsOnlyItsOwnQuery) {
    makeClient();
    // Two good and two failed elements alternate, so a client that stopped at the first error
    // would leave the third query without its result.
    answerWith(replyOf("", {resultWithData("first"), resultWithError(5, "refused"), resultWithData("third"),
                            resultWithError(6, "later")}));
    auto first = ask("f");
    auto second = ask("f");
    auto third = ask("f");
    auto fourth = ask("f");
    exchange();
    EXPECT_FALSE(first->error);
    EXPECT_EQ(qm2::unserialize(first->data).asString(), "first");
    EXPECT_EQ(doneCalls(0), 1);
    expectEnded(*second, 5, "refused");
    EXPECT_EQ(doneCalls(1), 0);
    EXPECT_FALSE(third->busy);
    EXPECT_FALSE(third->error);
    EXPECT_EQ(qm2::unserialize(third->data).asString(), "third");
    EXPECT_EQ(doneCalls(2), 1);
    expectEnded(*fourth, 6, "later");
    EXPECT_EQ(client->getErrorCode(), 5) << "the client keeps the first error";
}

TEST_F(ClientSuite, NoConnectionEndsTheBatchWithCode28AndLogsTheTransfer) {
    vek::ClientMain::Settings s = settings();
    s.urlTemplate = closedPortTemplate();
    makeClient(s);
    auto a = ask("f");
    LogCapture log;
    exchange();
    expectEnded(*a, 28, "no connection to server");
    EXPECT_EQ(doneCalls(0), 0);
    EXPECT_EQ(client->getErrorCode(), 28);
    // No HTTP status was received, hence code=0.
    EXPECT_TRUE(log.contains("http rx error=7 code=0 url=http://127.0.0.1:")) << log.text();
}

// A back office whose certificate is outside its dates (the terminal's clock
// far behind or far ahead, or a certificate not renewed): the line tells the
// operator which it is.
TEST_F(ClientSuite, ACertificateOutsideItsDatesIsNoConnectionAndTheLogSaysWhy) {
    http_test::TestCertificates certificates;
    ASSERT_TRUE(certificates.made());
    struct Case {
        std::string certificate, key;
        const char* reason;
    };
    const Case cases[] = {
        {certificates.expiredCertificate(), certificates.expiredKey(), "certificate has expired"},
        {certificates.futureCertificate(), certificates.futureKey(), "certificate is not yet valid"},
    };
    // This setting is shared by all requests in the process, so it is emptied again at the end for
    // the tests that follow.
    engine::HttpRequestTask::setCertificateAuthority(certificates.caFile());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        http_test::LoopbackServer office(http_test::LoopbackServer::Tls{c.certificate, c.key});
        ASSERT_TRUE(office.started());
        vek::ClientMain::Settings s = settings();
        s.urlTemplate = office.url("/bo/%s");
        // Makes a new client in each round, since the server and with it the port in the template
        // have changed.
        makeClient(s);
        auto a = ask("f");
        LogCapture log;
        exchange();
        // To a script this looks just like a closed port; only the log line tells the two apart.
        expectEnded(*a, 28, "no connection to server");
        EXPECT_TRUE(log.contains("http rx error=60 code=0 url=https://127.0.0.1:" + std::to_string(office.port()) +
                                 "/bo/"))
            << log.text();
        EXPECT_TRUE(log.contains(std::string(" reason=SSL certificate problem: ") + c.reason + "\n")) << log.text();
    }
    engine::HttpRequestTask::setCertificateAuthority("");
}

TEST_F(ClientSuite, AnHttpErrorStatusIsNoConnectionToo) {
    makeClient();
    answerWithBody("busy", 503);
    auto a = ask("f");
    LogCapture log;
    exchange();
    // The status decides before the body is looked at. Decoded, the four bytes "busy" would have
    // been bad data with code 30.
    expectEnded(*a, 28, "no connection to server");
    EXPECT_TRUE(log.contains(" code=503 url=")) << log.text();
}

// Every reply that came but cannot be taken ends its batch with 30, and the
// log says what was wrong with it, as it says why a transfer failed.
TEST_F(ClientSuite, UnreadableRepliesAreBadRxDataTheLogSaysWhyAndNothingThrows) {
    std::string notMap = qm2::serialize(qm2::tree_var_t(int32_t(3)));
    // Padding comes before the cipher, which works on whole 8-byte blocks. The result is a
    // well-formed message, so only its content, a number where a map belongs, can be refused.
    vek::padMessage(notMap, vek::libraryPadByte);
    vek::encipherReply({reinterpret_cast<uint8_t*>(notMap.data()), notMap.size()},
                       base::defaultBackOfficeCipherParams());
    // 72 bytes of which the first decipher to a small number: no reply, whatever follows it.
    std::string numberThenJunk = qm2::serialize(qm2::tree_var_t(int32_t(3)));
    // Taken before the filler is added, as both the filler's length and the expected log line need
    // the number's own size.
    const size_t numberBytes = numberThenJunk.size();
    // Fills up to 71 bytes, one short of nine blocks, so that padding brings the message to 72.
    // The expected line counts 71 minus the number's bytes as "more": the pad byte is not part of
    // it.
    numberThenJunk += std::string(71 - numberBytes, '\x47');
    vek::padMessage(numberThenJunk, vek::libraryPadByte);
    vek::encipherReply({reinterpret_cast<uint8_t*>(numberThenJunk.data()), numberThenJunk.size()},
                       base::defaultBackOfficeCipherParams());
    const std::string numberThenJunkLine = "the body does not decode as a reply: " + std::to_string(numberBytes) +
                                           " bytes of one value that is not a map, then " +
                                           std::to_string(71 - numberBytes) + " more";

    qm2::tree_var_t resultNotVector = replyOf("", {});
    resultNotVector["result"] = "text";
    qm2::tree_var_t elementNotMap = replyOf("", {qm2::tree_var_t(int32_t(1))});
    qm2::tree_var_t infoNotMap = replyOf("", {resultWithData(int32_t(1))});
    // Starts from a reply that is otherwise good and spoils one field, as the cases around it do,
    // so that the refusal can have no other cause.
    infoNotMap["result"].vector()[0]["info"] = int32_t(4);
    qm2::tree_var_t badCredit = replyOf("", {resultWithData(int32_t(1))});
    qm2::tree_var_t info(qm2::makeMap());
    info["credit"] = "a lot";
    badCredit["result"].vector()[0]["info"] = info;
    qm2::tree_var_t errorWithoutText = replyOf("", {});
    // An error with an "id" but no "text".
    qm2::tree_var_t partial(qm2::makeMap());
    partial["id"] = int32_t(3);
    errorWithoutText["error"] = partial;
    qm2::tree_var_t fractionalTime = replyOf("", {resultWithData(int32_t(1))});
    // The time must be a whole number; 1.5 is refused and not rounded.
    fractionalTime["time"] = 1.5;

    // A case gives either raw bytes or a tree to encode. The body is optional because an empty
    // text is itself a case and can't stand for "no body".
    struct Case {
        const char* what;
        std::optional<std::string> body;
        qm2::tree_var_t reply;
        std::string line;  // after "back-office reply: "
    };
    // Where the line is empty or ends in a colon, only its beginning is checked. The gzip bytes
    // are given with their length, 13, because they contain zeros that would cut a plain literal
    // short.
    const std::vector<Case> cases = {
        {"empty body", std::string(), {}, "an empty body"},
        {"12 bytes", std::string(12, 'x'), {}, "12 bytes, not whole 8-byte blocks"},
        {"gzip bytes", std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\x4b\x04\x00", 13), {},
         "13 bytes, not whole 8-byte blocks"},
        {"noise in whole blocks", std::string(64, '\x5A'), {}, "the body does not decode as a reply: "},
        {"72 bytes of garbage", std::string(72, '\x47'), {}, "the body does not decode as a reply: "},
        {"a number and bytes after it", numberThenJunk, {}, numberThenJunkLine},
        {"a number at the root", notMap, {}, "the reply's tree is not a map"},
        {"\"result\" not a vector", std::nullopt, resultNotVector, "type is not vector"},
        {"an element that is not a map", std::nullopt, elementNotMap, ""},
        {"\"info\" not a map", std::nullopt, infoNotMap, ""},
        {"a credit that is text", std::nullopt, badCredit, ""},
        {"a batch error without text", std::nullopt, errorWithoutText, ""},
        {"a fractional time", std::nullopt, fractionalTime, ""},
    };
    makeClient();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.body)
            answerWithBody(*c.body);
        else
            answerWith(c.reply);
        // Without the reset, the error of the round before would still be set and hide whether
        // this round raised one.
        client->resetError();
        auto a = ask("f");
        LogCapture log;
        ASSERT_NO_THROW(exchange());
        expectEnded(*a, 30, "bad rx data");
        // Each ask adds a count, so the last one belongs to the query of this round.
        EXPECT_EQ(doneCalls(doneCounts.size() - 1), 0);
        EXPECT_EQ(client->getErrorCode(), 30);
        EXPECT_EQ(client->getInfo().credit, 0) << "nothing of a bad reply is applied";
        EXPECT_TRUE(log.contains("back-office reply: " + c.line)) << log.text();
        EXPECT_TRUE(log.contains("(error 30 \"bad rx data\")\n")) << log.text();
    }
}

// A reply is one message: a whole reply with other bytes after it (another
// message, a proxy's junk) is not taken in part. No session is adopted,
// no credit mirrored, no done callback runs.
TEST_F(ClientSuite, AReplyFollowedByOtherBytesIsBadRxDataAndNothingOfItIsTaken) {
    qm2::tree_var_t credit(qm2::makeMap());
    credit["credit"] = int64_t(500);
    qm2::tree_var_t element = resultWithData("welcome");
    element["info"] = credit;
    // Taken alone, this reply would adopt session S9 and a credit of 500. Both are easy to see if
    // any part of it gets through.
    const std::string reply = vek::encodeReply(replyOf("S9", {element}), base::defaultBackOfficeCipherParams());
    makeClient();
    // One block, then 1048576 bytes. Both are multiples of 8, so the body still consists of whole
    // blocks and can't be refused for its length alone.
    for (const size_t junk : {size_t{8}, size_t{1} << 20}) {
        SCOPED_TRACE(junk);
        answerWithBody(reply + std::string(junk, '\x33'));
        client->resetError();
        auto login = ask("login", 1000);
        LogCapture log;
        exchange();
        expectEnded(*login, 30, "bad rx data");
        EXPECT_EQ(doneCalls(doneCounts.size() - 1), 0);
        EXPECT_EQ(client->getSid(), "");
        EXPECT_EQ(client->getInfo().credit, 0);
        EXPECT_TRUE(log.contains(" bytes after the reply's tree (error 30 \"bad rx data\")")) << log.text();
    }
    // The same reply alone is taken.
    answerWithBody(reply);
    // Shows that the refusals above came from the added bytes and not from the reply itself.
    auto login = ask("login", 1000);
    exchange();
    EXPECT_FALSE(login->error);
    EXPECT_EQ(client->getSid(), "S9");
    EXPECT_EQ(client->getInfo().credit, 500);
}

TEST_F(ClientSuite, AReplyPastTheBoundIsNotReadAndIsBadRxData) {
    makeClient();
    // Eight bytes past the bound of 16777216 keep the length a multiple of 8, so the size is the
    // only reason the log can name.
    answerWithBody(std::string(vek::ClientMain::kMaxReplyBytes + 8, '\x33'));
    auto a = ask("f");
    LogCapture log;
    exchange();
    expectEnded(*a, 30, "bad rx data");
    EXPECT_EQ(client->getErrorCode(), 30);
    EXPECT_TRUE(log.contains("back-office reply: the answer is larger than 16777216 bytes (error 30")) << log.text();
}

// A redirect the pages allow takes the batch on whole: the server at the
// new place gets the same queries, and their answers come back.
TEST_F(ClientSuite, ARedirectedBatchArrivesWholeWhateverTheRedirectsStatus) {
    makeClient();
    server->onQuery("f", echoParameter);
    for (const int code : {301, 302, 303, 307, 308}) {
        SCOPED_TRACE(code);
        // Clears what the server recorded, so that the paths of this round can be counted from
        // zero. The answer for "f" is set again right after it.
        server->reset();
        server->onQuery("f", echoParameter);
        // Shared, because the handler may be copied when it is stored: a plain bool would be
        // copied along with it, and its copies would not see each other's change.
        auto first = std::make_shared<bool>(true);
        server->onRequest([code, first](const qm2::tree_var_t& request) {
            // std::exchange hands back the old value and stores false. The first request gets true
            // and goes on to the redirect, and the second gets false and is answered.
            if (!std::exchange(*first, false)) {
                return server->answerByFunction(request);
            }
            BackOfficeTestServer::Answer moved;
            moved.httpStatus = code;
            moved.rawBody = "moved";
            moved.headers = {"Location: /bo/moved"};
            return moved;
        });
        auto a = client->query(0, "f", qm2::serialize(qm2::tree_var_t("asked")));
        exchange();
        ASSERT_FALSE(a->error) << a->errorCode << " " << a->errorText;
        EXPECT_EQ(qm2::unserialize(a->data).asString(), "asked");
        ASSERT_EQ(server->paths().size(), 2u);
        EXPECT_EQ(server->paths()[1], "/bo/moved");
        // The second request must still carry the query. HTTP clients commonly turn a POST into a
        // GET without a body on 301, 302 or 303, and the batch would then arrive empty.
        EXPECT_EQ(queryParameter(server->requests()[1]["query"].vector().at(0)).asString(), "asked");
    }
}

// An https back office that sends the terminal on to plain http: nothing
// is sent there, and the line says why.
TEST_F(ClientSuite, ARedirectDownToPlainHttpIsRefusedWithALine) {
    http_test::TestCertificates certificates;
    ASSERT_TRUE(certificates.made());
    engine::HttpRequestTask::setCertificateAuthority(certificates.caFile());
    http_test::LoopbackServer office(http_test::LoopbackServer::Tls{certificates.serverCertificate(),
                                                                    certificates.serverKey()});
    ASSERT_TRUE(office.started());
    vek::ClientMain::Settings s = settings();
    // Forbids following the redirect down to http, while the https address itself stays allowed.
    s.allowPlainHttp = false;
    std::string plain = server->urlTemplate();
    // The https server sends the client on to the address after the question mark, here the plain
    // server of the fixture.
    s.urlTemplate = office.url("/redirect-to?" + plain);
    makeClient(s);
    auto a = ask("f");
    LogCapture log;
    exchange();
    // Emptied before the checks, because an assertion that ended the test early would otherwise
    // leave it set.
    engine::HttpRequestTask::setCertificateAuthority("");
    expectEnded(*a, 28, "no connection to server");
    EXPECT_EQ(office.count("/redirect-to"), 1);
    EXPECT_TRUE(server->requests().empty()) << "the plain server was reached";
    // The line keeps the redirect's own status and the https address: the transfer ended there and
    // not at the plain server.
    EXPECT_TRUE(log.contains("http rx error=1 code=302 url=https://127.0.0.1:")) << log.text();
    EXPECT_TRUE(log.contains(" reason=")) << log.text();
}

TEST_F(ClientSuite, AReplyShorterThanItsBatchAnswersTheFirstQueriesOnly) {
    makeClient();
    // One element for two queries. The result that did come is kept and its callback runs; only
    // the query without an element ends as bad data.
    answerWith(replyOf("", {resultWithData("only")}));
    auto first = ask("f");
    auto second = ask("f");
    exchange();
    EXPECT_FALSE(first->error);
    EXPECT_EQ(doneCalls(0), 1);
    expectEnded(*second, 30, "bad rx data");
}

TEST_F(ClientSuite, TheClientErrorKeepsTheFirstUntilResetButALostConnectionOverwrites) {
    makeClient();
    // An empty body is bad data, which sets the client's error to 30.
    answerWithBody("");
    ask("f");
    exchange();
    EXPECT_EQ(client->getErrorCode(), 30);

    // This reply is readable, and its error 9 goes to the query alone, since the client already
    // holds one.
    answerWith(replyOf("", {resultWithError(9, "later")}));
    ask("f");
    exchange();
    EXPECT_EQ(client->getErrorCode(), 30) << "the first error since the reset is kept";

    client->resetError();
    EXPECT_FALSE(client->hasError());
    EXPECT_EQ(client->getErrorCode(), 30) << "a reset clears the flag only";

    // After the reset this sets 30 again. The failure that follows comes with no reset in between,
    // so 28 can only be there by overwriting.
    answerWithBody("");
    ask("f");
    exchange();
    answerWithBody("down", 500);
    ask("f");
    exchange();
    EXPECT_TRUE(client->hasError());
    EXPECT_EQ(client->getErrorCode(), 28);
    EXPECT_EQ(client->getErrorText(), "no connection to server");
}

}  // namespace
}  // namespace backoffice_test
