// The message format against byte vectors worked out by hand from the
// format's rules: the encoded request tree, the padding, both ciphers with
// their chaining, the hexadecimal body, and the checks of a reply body.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/backoffice/backoffice_message.h"
#include "script/tree_codec.h"

namespace {

std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values)
        out.push_back(static_cast<char>(v));
    return out;
}

std::string fromHexText(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i < hex.size(); i += 2)
        out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

std::span<uint8_t> span(std::string& s) { return {reinterpret_cast<uint8_t*>(s.data()), s.size()}; }

base::BackOfficeCipherParams testCipher() {
    base::BackOfficeCipherParams p;
    p.request = {0x01020304, 0x05060708, 0x090A0B0C, 0x0D0E0F10, 0x11121314, 0x15161718};
    p.reply = {0xA1A2A3A4, 0xB1B2B3B4, 0xC1C2C3C4, 0xD1D2D3D4, 0xE1E2E3E4, 0xF1F2F3F4, 0x01010101, 0x02020202};
    p.chainA = 0x11223344;
    p.chainB = 0x55667788;
    return p;
}

uint8_t padFF() { return 0xFF; }

// {query = {{func = "f", id = 0}}}: a map of text keys (31), the key "query"
// (44 + 5 bytes), an array object (86) of one map whose keys come in key
// order, "func" (43) = "f" (40 + 1 byte) and "id" (41) = 0 (4); each map
// ends with 32, the array with 87.
const std::string kOneQueryTree = bytes({0x1F, 0x2C, 'q', 'u', 'e', 'r', 'y', 0x56, 0x1F, 0x2B, 'f', 'u', 'n', 'c', 0x28,
                                         'f', 0x29, 'i', 'd', 0x04, 0x20, 0x57, 0x20});

qm2::tree_var_t oneQueryRequest() {
    qm2::tree_var_t query(qm2::makeMap());
    query["func"] = "f";
    query["id"] = int64_t(0);
    qm2::tree_var_t list(qm2::makeVector());
    list.push_back(query);
    qm2::tree_var_t request(qm2::makeMap());
    request["query"] = list;
    return request;
}

TEST(BackOfficeMessage, RequestTreeEncodesToTheHandWorkedBytes) {
    EXPECT_EQ(qm2::serialize(oneQueryRequest()), kOneQueryTree);

    // With a session, an application and a parameter: keys "app" (42) = 5
    // (100 + 5), "par" (42) = "xy" (41), and "sid" (42) after "query".
    qm2::tree_var_t query(qm2::makeMap());
    query["par"] = "xy";
    query["id"] = int64_t(7);
    query["func"] = "f";
    query["app"] = int32_t(5);
    qm2::tree_var_t list(qm2::makeVector());
    list.push_back(query);
    qm2::tree_var_t request(qm2::makeMap());
    request["sid"] = "ab";
    request["query"] = list;
    EXPECT_EQ(qm2::serialize(request),
              bytes({0x1F, 0x2C, 'q', 'u', 'e', 'r', 'y', 0x56, 0x1F, 0x2A, 'a', 'p', 'p', 0x69, 0x2B, 'f', 'u', 'n',
                     'c', 0x28, 'f', 0x29, 'i', 'd', 0x6B, 0x2A, 'p', 'a', 'r', 0x29, 'x', 'y', 0x20, 0x57, 0x2A, 's',
                     'i', 'd', 0x29, 'a', 'b', 0x20}));
}

TEST(BackOfficeMessage, PaddingFillsToWholeBlocksAndCountsItselfInBits2To4) {
    struct Case {
        size_t length;
        size_t padded;
        int countBits;  // pad count - 1
    };
    for (const Case c : {Case{16, 24, 7}, Case{17, 24, 6}, Case{23, 24, 0}, Case{1, 8, 6}, Case{0, 8, 7}}) {
        std::string message(c.length, 'm');
        vek::padMessage(message, padFF);
        ASSERT_EQ(message.size(), c.padded) << c.length;
        const uint8_t last = static_cast<uint8_t>(message.back());
        EXPECT_EQ((last >> 2) & 7, c.countBits) << c.length;
        EXPECT_EQ(last & 0xE3, 0xE3) << "the other bits of the last pad byte stay as generated";
        if (c.length > 0)
            EXPECT_EQ(vek::unpaddedLength(message), c.length);
        else
            EXPECT_FALSE(vek::unpaddedLength(message)) << "a message must be longer than its padding";
    }
}

TEST(BackOfficeMessage, BothCiphersChainTwoBlocksAsWorkedByHand) {
    std::string request;
    for (int i = 0; i < 16; ++i)
        request.push_back(static_cast<char>(i));
    std::string reply = request;
    const std::string plain = request;

    vek::encipherRequest(span(request), testCipher());
    EXPECT_EQ(request, fromHexText("0A6F5B1020ADE3C65E8A77D8E1111C76"));
    vek::decipherRequest(span(request), testCipher());
    EXPECT_EQ(request, plain);

    // The reply cipher as the server runs it; the client's decipher undoes it.
    vek::encipherReply(span(reply), testCipher());
    EXPECT_EQ(reply, fromHexText("89EBCBDE02303905B494F40ECF5C4BFB"));
    vek::decipherReply(span(reply), testCipher());
    EXPECT_EQ(reply, plain);
}

TEST(BackOfficeMessage, RequestBodyIsUpperCaseHexOfThePaddedEncipheredTree) {
    // 23 bytes of tree and one pad byte 0xFF with bits 2-4 cleared (0xE3).
    const std::string body = vek::encodeRequest(oneQueryRequest(), testCipher(), padFF);
    EXPECT_EQ(body, "07650960A4590335A205DB637845D0F2175D859554C0D1AB");

    // Lower-case digits never appear, whatever the bytes.
    const std::string other = vek::encodeRequest(oneQueryRequest(), base::defaultBackOfficeCipherParams(), padFF);
    EXPECT_EQ(other.size(), 48u);
    EXPECT_EQ(other.find_first_not_of("0123456789ABCDEF"), std::string::npos);

    const std::optional<qm2::tree_var_t> back = vek::decodeRequest(body, testCipher());
    ASSERT_TRUE(back);
    EXPECT_EQ(qm2::serialize(*back), kOneQueryTree);
}

TEST(BackOfficeMessage, ReplyBodyDecodesToItsTree) {
    qm2::tree_var_t reply(qm2::makeMap());
    reply["sid"] = "S1";
    reply["time"] = int64_t(1234567890123);
    std::string body = vek::encodeReply(reply, testCipher());
    ASSERT_EQ(body.size() % 8, 0u);
    const vek::DecodedReply decoded = vek::decodeReply(body, testCipher());
    ASSERT_EQ(decoded.fault, vek::ReplyFault::None);
    EXPECT_EQ(decoded.tree.find(std::string("sid"))->asString(), "S1");
    EXPECT_EQ(decoded.tree.find(std::string("time"))->asInteger64(), 1234567890123);
}

// A block that deciphers to seven bytes 27 (a tag no encoder writes) and a
// last byte announcing `padCount` pad bytes.
std::string replyBlockAnnouncing(int padCount) {
    std::string block(7, '\x1B');
    block.push_back(static_cast<char>((padCount - 1) << 2));
    vek::encipherReply(span(block), testCipher());
    return block;
}

TEST(BackOfficeMessage, UnusableReplyBodiesAreFaultsNotExceptions) {
    struct Case {
        const char* what;
        std::string body;
        vek::ReplyFault fault;
    };
    qm2::tree_var_t someReply(qm2::makeMap());
    someReply["sid"] = "a session";
    std::string wrongKey = vek::encodeReply(someReply, base::defaultBackOfficeCipherParams(), padFF);
    std::string notMap;
    {
        std::string plain = qm2::serialize(qm2::tree_var_t(int32_t(3)));
        vek::padMessage(plain, padFF);
        vek::encipherReply(span(plain), testCipher());
        notMap = plain;
    }
    std::string numberThenJunk;
    {
        std::string plain = qm2::serialize(qm2::tree_var_t(int32_t(3))) + std::string(64, '\x47');
        vek::padMessage(plain, padFF);
        vek::encipherReply(span(plain), testCipher());
        numberThenJunk = plain;
    }
    const std::vector<Case> cases = {
        {"empty", "", vek::ReplyFault::Unusable},
        {"12 bytes", std::string(12, 'x'), vek::ReplyFault::Unusable},
        {"one block announcing 8 pad bytes", replyBlockAnnouncing(8), vek::ReplyFault::Unusable},
        {"a number at the root", notMap, vek::ReplyFault::NotMap},
        {"a number, then 64 bytes", numberThenJunk, vek::ReplyFault::Undecodable},
    };
    for (Case c : cases) {
        const vek::DecodedReply decoded = vek::decodeReply(c.body, testCipher());
        EXPECT_EQ(decoded.fault, c.fault) << c.what;
        EXPECT_TRUE(decoded.tree.isNull()) << c.what;
    }
    // Deciphered with the wrong constants the bytes are noise: never a tree.
    EXPECT_NE(vek::decodeReply(wrongKey, testCipher()).fault, vek::ReplyFault::None);
    // Seven pad bytes leave one byte of tree, a tag that is refused.
    std::string seven = replyBlockAnnouncing(7);
    EXPECT_EQ(vek::decodeReply(seven, testCipher()).fault, vek::ReplyFault::Undecodable);
}

TEST(BackOfficeMessage, RequestBodiesTheServerCannotRead) {
    for (const std::string& body : {std::string(), std::string("0A6F5B1020ADE3C"), std::string("zz6F5B1020ADE3C6"),
                                   std::string("0A6F5B10")}) {
        EXPECT_FALSE(vek::decodeRequest(body, testCipher())) << body;
    }
}

}  // namespace
