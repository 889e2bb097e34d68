// What the client keeps besides the queries: the figures mirrored from
// "info", the server clock, the URL made from the template and the index,
// and the process-wide instance.
#include <gtest/gtest.h>

#include "base/vek_params.h"
#include "net/backoffice/backoffice_service.h"
#include "script/clock.h"
#include "script/tree_codec.h"
#include "tests/net/backoffice/client_suite.h"

namespace backoffice_test {
namespace {

// The element arrives by value, so the caller's copy keeps its own contents. The map starts empty
// and replaces an "info" block the element already had, and a name listed twice keeps its later
// value.
qm2::tree_var_t withInfo(qm2::tree_var_t element, std::initializer_list<std::pair<const char*, qm2::tree_var_t>> info) {
    qm2::tree_var_t map(qm2::makeMap());
    for (const auto& [name, value] : info)
        map[std::string(name)] = value;
    element["info"] = map;
    return element;
}

// Both blocks travel in one reply and are merged figure by figure: credit goes from 500 to 250
// because the second block names it again, while bank stays 7 because only the first one does. The
// values also mix types on purpose, so a double, a boolean and 64-bit integers all have to end up
// in the integer fields.
TEST_F(ClientSuite, InfoBlocksAreMirroredAndALaterOneOverwrites) {
    makeClient();
    EXPECT_EQ(client->getInfo().den, 2);
    answerWith(replyOf("", {withInfo(resultWithData(int32_t(1)), {{"credit", int64_t(500)},
                                                                   {"bank", int32_t(7)},
                                                                   {"status", int32_t(-1)},
                                                                   {"jackpot_idx", int64_t(0x100000005)}}),
                            withInfo(resultWithData(int32_t(2)), {{"credit", 250.0},
                                                                   {"insurance", true},
                                                                   {"jackpot_win", int64_t(9000000000)}})}));
    // Two queries share the batch, so that each of the reply's two elements has a query to answer.
    ask("f");
    ask("f");
    exchange();
    const vek::ClientMain::Info info = client->getInfo();
    EXPECT_EQ(info.credit, 250);
    EXPECT_EQ(info.insurance, 1);
    EXPECT_EQ(info.bank, 7);
    EXPECT_EQ(info.status, 0xFFFFFFFFu) << "a 32-bit integer keeps its bit pattern";
    EXPECT_EQ(info.jackpotWin, 9000000000);
    EXPECT_EQ(info.jackpotIdx, 5) << "the low 32 bits of the index";
    EXPECT_EQ(info.den, 2) << "not a server figure";
}

TEST_F(ClientSuite, StatusTakesOnlyValuesOfAnUnsigned32BitNumber) {
    struct Case {
        qm2::tree_var_t value;
        bool accepted;
        uint32_t expected;
    };
    // The limits sit on both sides of 2^32: 4294967295 still fits, 4294967296 is the first value
    // that does not. A double passes when it is whole and in range, whereas a fraction or a string
    // of digits is refused.
    const std::vector<Case> cases = {
        {true, true, 1},
        {int64_t(4294967295), true, 4294967295u},
        {4294967295.0, true, 4294967295u},
        {int64_t(4294967296), false, 0},
        // The encoding brings small numbers back as 32-bit integers, which
        // keep their bit pattern; wider negative ones come back 64-bit.
        {int32_t(-1), true, 0xFFFFFFFFu},
        {int64_t(-100000), false, 0},
        {2.5, false, 0},
        {"3", false, 0},
    };
    makeClient();
    for (const Case& c : cases) {
        // The client is shared by all cases, so the figures are cleared first. Otherwise the
        // refused 4294967296 would still show the 4294967295 accepted just before it, instead of
        // the expected 0.
        client->setInfo({});
        answerWith(replyOf("", {withInfo(resultWithData(int32_t(1)), {{"status", c.value}})}));
        auto query = ask("f");
        exchange();
        // A refused status is reported as an error of the query itself, even though its element
        // carries good data.
        EXPECT_EQ(!query->error, c.accepted) << qm2::tree_var_t(c.value).asString();
        EXPECT_EQ(client->getInfo().status, c.expected) << qm2::tree_var_t(c.value).asString();
    }
}

TEST_F(ClientSuite, TheServerClockFollowsTheRepliedTime) {
    makeClient();
    server->onQuery("f", echoParameter);
    ask("f");
    exchange();
    EXPECT_EQ(client->getServerTime(), 0) << "replies without \"time\" never synchronise";

    const int64_t serverTime = 1700000000000;
    qm2::tree_var_t reply = replyOf("", {resultWithData(int32_t(1))});
    reply["time"] = serverTime;
    reply["dur"] = int64_t(0);
    answerWith(reply);
    // Taken before the query is queued, so that the measured time covers the whole exchange.
    const int64_t before = script::getTickMs64();
    ask("f");
    exchange();
    const int64_t elapsed = script::getTickMs64() - before;
    const int64_t estimate = client->getServerTime();
    EXPECT_GE(estimate, serverTime);
    // With 20 ms elapsed the estimate may be at most 41 ms past the replied time. The extra
    // millisecond covers a tick between reading the local clock and asking for the estimate.
    EXPECT_LE(estimate, serverTime + 2 * elapsed + 1) << "the server time plus at most the local time since";
}

TEST_F(ClientSuite, TheUrlIsTheTemplateWithTheIndexCutToFifteenMoreCharacters) {
    vek::ClientMain::Settings s = settings();
    s.urlTemplate = "http://h/%s/q%%";
    makeClient(s);
    EXPECT_EQ(client->getIndex(), "");
    // An empty index leaves two slashes side by side, and the template's "%%" comes out as a
    // single per cent sign.
    EXPECT_EQ(client->getUrl(), "http://h//q%");
    client->setIndex("7");
    EXPECT_EQ(client->getUrl(), "http://h/7/q%");
    client->setIndex("0123456789ABCDEFGHIJKLMNOP");
    EXPECT_EQ(client->getUrl(), "http://h/0123456789ABCDEFGHIJK") << "the template's 15 characters plus 15";
    client->setIndex("%d%n");
    EXPECT_EQ(client->getUrl(), "http://h/%d%n/q%") << "the index is text, never a format";
}

// The link carries money: nothing of it may travel in clear unless the
// operator allows plain http, however the template's scheme is written (the
// transfer library takes a URL without a scheme, and "http:/" with one
// slash, for http).
TEST_F(ClientSuite, NothingIsSentInClearUnlessTheOperatorAllowsPlainHttp) {
    server->onQuery("f", echoParameter);
    const std::string plain = server->urlTemplate();  // "http://127.0.0.1:<port>/bo/%s"
    const std::string hostAndPath = plain.substr(plain.find("//") + 2);
    for (const std::string& url : {plain, "HTTP://" + hostAndPath, hostAndPath, "http:/" + hostAndPath}) {
        SCOPED_TRACE(url);
        vek::ClientMain::Settings s = settings();
        s.urlTemplate = url;
        s.allowPlainHttp = false;
        makeClient(s);
        auto query = ask("f", 0, qm2::serialize(qm2::tree_var_t("secret")));
        client->update();
        // The client may refuse before sending or let the transfer fail. Both are accepted here,
        // and an exchange that did start is finished so that its outcome can be checked.
        if (client->exchangeState() == vek::ClientMain::Exchange::Sent) {
            awaitReply();
            client->update();
        }
        EXPECT_TRUE(query->data.empty());
        // The fixture's counts go on growing through the loop, so the query just asked is the last
        // one, not number 0.
        EXPECT_EQ(doneCalls(doneCounts.size() - 1), 0);
        EXPECT_TRUE(server->requests().empty()) << "the query went out in clear";

        // The counter-check: the same spelling does reach the server once allowed, so the empty
        // request list above is not merely the result of an unreachable URL.
        s.allowPlainHttp = true;
        makeClient(s);
        ask("f");
        exchange();
        EXPECT_EQ(doneCalls(doneCounts.size() - 1), 1) << "allowed, plain http is answered";
        // The allowed query was recorded by the server, and the next spelling's check needs an
        // empty request list again.
        server->reset();
        server->onQuery("f", echoParameter);
    }
    for (const char* url : {"https://h/%s", "HTTPS://h/%s"}) {
        vek::ClientMain::Settings s = settings();
        s.urlTemplate = url;
        s.allowPlainHttp = false;
        makeClient(s);
        // Having a task is enough to show that the scheme is accepted in either case. No update
        // follows, so the host is never contacted.
        EXPECT_TRUE(client->hasTask()) << url;
    }
}

TEST_F(ClientSuite, WithoutATemplateNothingIsEverSent) {
    vek::ClientMain::Settings s = settings();
    s.urlTemplate.clear();
    makeClient(s);
    EXPECT_FALSE(client->hasTask());
    // Without a template the index starts as "*", not as the empty string a client with a template
    // starts with. It can still be set, but the URL stays empty.
    EXPECT_EQ(client->getIndex(), "*");
    client->setIndex("3");
    EXPECT_EQ(client->getIndex(), "3");
    EXPECT_EQ(client->getUrl(), "");
    auto query = ask("f");
    client->update();
    EXPECT_EQ(client->exchangeState(), vek::ClientMain::Exchange::Idle);
    EXPECT_TRUE(query->busy) << "queries wait for a server that may be configured later";
    EXPECT_EQ(client->pendingCount(), 1u);
}

// Works on the process-wide instance instead of the fixture's client, so it has to release the
// service itself or the client would outlive the test.
TEST(ClientInstance, MadeOnceFromTheParameterStoreAndReleased) {
    auto params = std::make_shared<base::VekParams>();
    ASSERT_TRUE(params->runChunk("ping_ms = 250"));
    vek::BackOfficeService::start(vek::BackOfficeService::Setup::fromParams(*params));
    std::shared_ptr<vek::ClientMain> made = vek::ClientMain::instance();
    ASSERT_TRUE(made);
    vek::BackOfficeService::start(vek::BackOfficeService::Setup::fromParams(*params));
    EXPECT_EQ(vek::ClientMain::instance(), made) << "a second start keeps the client";
    EXPECT_FALSE(made->hasTask()) << "no URL template is configured";

    auto query = made->query(0, "f", {});
    EXPECT_EQ(query->owner.lock(), made);
    EXPECT_EQ(vek::BackOfficeService::Setup::fromParams(*params).pingMs, 250);
    vek::BackOfficeService::release();
    // The instance is gone although this test still holds the client through its own pointer:
    // release gives up the service's reference and does not wait for other holders.
    EXPECT_FALSE(vek::ClientMain::instance());
}

}  // namespace
}  // namespace backoffice_test
