// The integrator's worked example of the terminal link (docs/integrator.md),
// byte for byte: a query packet and its result, plain and sealed under the
// page's example link key, and the sealed bytes opened again as a peer
// receives them.
#include <gtest/gtest.h>

#include <string>

#include "base/vek_params.h"
#include "net/terminal/link_cipher.h"
#include "net/terminal/network_service.h"
#include "net/terminal/packet.h"
#include "script/tree_codec.h"
#include "tests/support/manual_blocks.h"

namespace vek::int_network {
namespace {

using test_support::hexBlockText;
using test_support::hexDump;
using test_support::manualBlock;

constexpr const char* kManualPage = "integrator.md";

// The link key the page's configuration line gives, read by the service.
LinkKey exampleLinkKey() {
    base::VekParams params;
    std::string error;
    EXPECT_TRUE(params.runChunk(manualBlock(kManualPage, "terminal-key"), &error)) << error;
    return NetworkService::Setup::fromParams(params).linkKey;
}

class TerminalManualExamples : public ::testing::Test {
protected:
    void SetUp() override { setLinkKey(exampleLinkKey()); }
    void TearDown() override { setLinkKey(builtInLinkKey()); }
};

// {cmd = "ping"} and "pong" in the compact encoding, as the scripts' values travel.
std::string payloadOf(const qm2::tree_var_t& value) { return qm2::serialize(value); }

qm2::tree_var_t pingTable() {
    qm2::tree_var_t table(qm2::makeMap());
    table["cmd"] = "ping";
    return table;
}

struct PacketExample {
    const char* plainBlock;
    const char* sealedBlock;
    PacketKind kind;
    qm2::tree_var_t value;
};

TEST_F(TerminalManualExamples, QueryAndResultPacketsArePlainAndSealedAsThePageShows) {
    const PacketExample examples[] = {
        {"terminal-query-plain", "terminal-query-sealed", PacketKind::Query, pingTable()},
        {"terminal-result-plain", "terminal-result-sealed", PacketKind::Result, qm2::tree_var_t("pong")},
    };
    for (const PacketExample& example : examples) {
        const uint8_t kind = static_cast<uint8_t>(example.kind);
        std::string sealed = makePacketBytes(payloadOf(example.value), kind);
        uint32_t id = 1234;
        sealPacketBytes(sealed, kind, id);
        EXPECT_EQ(hexBlockText(manualBlock(kManualPage, example.sealedBlock)), sealed) << hexDump(sealed);

        // What the receiving peer makes of the page's bytes.
        std::string received = hexBlockText(manualBlock(kManualPage, example.sealedBlock));
        uint8_t receivedKind = 0;
        uint32_t receivedId = 0;
        ASSERT_EQ(openPacket(received, receivedKind, receivedId), kPacketOpened) << example.sealedBlock;
        EXPECT_EQ(received, hexBlockText(manualBlock(kManualPage, example.plainBlock))) << hexDump(received);
        EXPECT_EQ(receivedKind, kind);
        EXPECT_EQ(receivedId, 1234u);
        EXPECT_EQ(std::string(packetPayload(received)), payloadOf(example.value));
    }
}

}  // namespace
}  // namespace vek::int_network
