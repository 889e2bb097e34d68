// The integrator's worked examples of the back-office messages
// (docs/integrator.md), byte for byte: the request of a batch of two queries
// as the client builds it, padded and enciphered under the page's example
// key into its hexadecimal body; and the reply the server sends, read back by
// the client into each query's result and the mirrored figures.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/vek_params.h"
#include "net/backoffice/backoffice_message.h"
#include "net/backoffice/reply_reader.h"
#include "net/backoffice/request_tree.h"
#include "script/tree_codec.h"
#include "tests/support/manual_blocks.h"

namespace {

using test_support::hexBlockText;
using test_support::hexDump;
using test_support::manualBlock;

constexpr const char* kPage = "integrator.md";

// The page's example key, read as the terminal reads its configuration.
base::BackOfficeCipherParams exampleCipher() {
    base::VekParams params;
    std::string error;
    EXPECT_TRUE(params.runChunk(manualBlock(kPage, "backoffice-key"), &error)) << error;
    return params.settings().backOffice;
}

// The examples show the pad bytes as zeros (real messages take random ones).
uint8_t zeroPad() { return 0; }

std::string padded(std::string bytes) {
    vek::padMessage(bytes, zeroPad);
    return bytes;
}

qm2::tree_var_t mapOf(std::initializer_list<std::pair<const char*, qm2::tree_var_t>> fields) {
    qm2::tree_var_t map(qm2::makeMap());
    for (const auto& [key, value] : fields)
        map[std::string(key)] = value;
    return map;
}

// The batch of the example: a login with its parameter {terminal = 7}, then
// a balance query without one; the terminal has no session yet. The running
// query numbers of this process are replaced by the example's 0 and 1.
qm2::tree_var_t exampleRequest() {
    const std::vector<std::shared_ptr<vek::ClientQuery>> batch = {
        std::make_shared<vek::ClientQuery>(1000, "login", qm2::serialize(mapOf({{"terminal", int64_t(7)}})), 0),
        std::make_shared<vek::ClientQuery>(1, "balance", "", 0),
    };
    qm2::tree_var_t request = vek::makeRequestTree(batch, "");
    int64_t number = 0;
    for (const qm2::tree_var_t& element : request["query"].vector())
        element["id"] = number++;
    return request;
}

// The server's answer: the session "S-42", its clock and the time it took,
// and one result per query: "welcome" for the login, 250 with the credit
// figure for the balance.
qm2::tree_var_t exampleReply() {
    qm2::tree_var_t results(qm2::makeVector());
    results.push_back(mapOf({{"data", qm2::serialize(qm2::tree_var_t("welcome"))}}));
    results.push_back(mapOf({{"data", qm2::serialize(qm2::tree_var_t(int64_t(250)))},
                             {"info", mapOf({{"credit", int64_t(250)}})}}));
    return mapOf({{"sid", "S-42"}, {"time", int64_t(1700000000000)}, {"dur", int64_t(3)}, {"result", results}});
}

std::string withoutLineEnd(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

TEST(BackOfficeManualExamples, TheRequestIsTheTreeThePaddingAndTheBodyThePageShows) {
    const qm2::tree_var_t request = exampleRequest();
    const std::string plain = padded(qm2::serialize(request));
    EXPECT_EQ(hexBlockText(manualBlock(kPage, "backoffice-request-plain")), plain) << hexDump(plain);
    const std::string body = vek::encodeRequest(request, exampleCipher(), zeroPad);
    EXPECT_EQ(withoutLineEnd(manualBlock(kPage, "backoffice-request-body")), body) << body;
    // The server's half reads the page's body back into the same tree.
    const std::optional<qm2::tree_var_t> read =
        vek::decodeRequest(withoutLineEnd(manualBlock(kPage, "backoffice-request-body")), exampleCipher());
    ASSERT_TRUE(read);
    EXPECT_EQ(qm2::serialize(*read), qm2::serialize(request));
}

TEST(BackOfficeManualExamples, TheReplyIsTheTreeAndTheBytesThePageShowsAndReadsAsItSays) {
    const std::string plain = padded(qm2::serialize(exampleReply()));
    EXPECT_EQ(hexBlockText(manualBlock(kPage, "backoffice-reply-plain")), plain) << hexDump(plain);
    const std::string body = vek::encodeReply(exampleReply(), exampleCipher(), zeroPad);
    EXPECT_EQ(hexBlockText(manualBlock(kPage, "backoffice-reply-body")), body) << hexDump(body);

    std::string received = hexBlockText(manualBlock(kPage, "backoffice-reply-body"));
    const vek::DecodedReply decoded = vek::decodeReply(received, exampleCipher());
    ASSERT_EQ(decoded.fault, vek::ReplyFault::None) << decoded.detail;
    const vek::ReadReply reply = vek::readReply(decoded.tree, 2);
    ASSERT_TRUE(reply.headerRead) << reply.problem;
    EXPECT_EQ(reply.sid, "S-42");
    EXPECT_EQ(reply.time, 1700000000000);
    EXPECT_EQ(reply.dur, 3);
    ASSERT_EQ(reply.results.size(), 2u);
    EXPECT_EQ(qm2::unserialize(reply.results[0].data).asString(), "welcome");
    EXPECT_EQ(qm2::unserialize(reply.results[1].data).asInteger64(), 250);
    ASSERT_TRUE(reply.results[1].info);
    EXPECT_EQ(reply.results[1].info->credit, 250);
    EXPECT_FALSE(reply.results[0].info);
}

}  // namespace
