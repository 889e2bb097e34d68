// What the operator's parameters make of the link's key and settings.
#include <gtest/gtest.h>

#include <stdexcept>

#include "base/key_settings.h"
#include "base/vek_params.h"
#include "net/terminal/network_service.h"

namespace vek::int_network {
namespace {

// A chunk that fails to run is only recorded as a test failure here, and the parameters are still
// read. What fromParams throws goes through to the caller, which the tests of refused values rely
// on.
NetworkService::Setup setupOf(const std::string& chunk) {
    base::VekParams params;
    EXPECT_TRUE(params.runChunk(chunk)) << chunk;
    return NetworkService::Setup::fromParams(params);
}

TEST(NetworkService, WithoutParametersTheBuiltInKeyAndTheDefaults) {
    const NetworkService::Setup setup = setupOf("");
    EXPECT_EQ(setup.linkKey, builtInLinkKey());
    EXPECT_EQ(setup.settings.queryTimeoutMs, 2000);
    EXPECT_TRUE(setup.settings.listenHosts.empty());
    EXPECT_TRUE(setup.settings.allowedPeers.empty());
    EXPECT_EQ(setup.settings.maxSessions, 64u);
}

TEST(NetworkService, ReadsTheKeyAndTheSettings) {
    // The two lists use different separators on purpose: a comma with a blank, and a blank alone.
    // Both must give two entries without stray spaces.
    const NetworkService::Setup setup = setupOf(
        "net_link_key = '0123456789abcdefFEDCBA9876543210'\n"
        "net_query_timeout_ms = 500\n"
        "net_listen_hosts = '10.1.2.3, 10.1.2.4'\n"
        "net_allowed_peers = '10.1.2.9 10.1.2.10'\n"
        "net_max_sessions = 0");
    // Eight digits make one word, the first digit being the highest, in either case of letters:
    // "FEDCBA98" becomes 0xFEDCBA98.
    EXPECT_EQ(setup.linkKey, (LinkKey{0x01234567, 0x89ABCDEF, 0xFEDCBA98, 0x76543210}));
    EXPECT_EQ(setup.settings.queryTimeoutMs, 500);
    EXPECT_EQ(setup.settings.listenHosts, (std::vector<std::string>{"10.1.2.3", "10.1.2.4"}));
    EXPECT_EQ(setup.settings.allowedPeers, (std::vector<std::string>{"10.1.2.9", "10.1.2.10"}));
    // Zero is kept as given and not replaced by the default of 64.
    EXPECT_EQ(setup.settings.maxSessions, 0u);
}

TEST(NetworkService, AMalformedKeyIsRefusedWithoutShowingIt) {
    // One key is too short. The other two have the full 32 characters, but one ends in "g" and one
    // spends two of them on "0x", so a check of the length alone would take them.
    for (const char* key : {"0123", "0123456789abcdef0123456789abcdeg", "0x0123456789abcdef0123456789abcd"}) {
        try {
            setupOf(std::string("net_link_key = '") + key + "'");
            ADD_FAILURE() << key << " was taken";
        } catch (const std::runtime_error& error) {
            // The whole message is compared, so no part of the key can slip into it.
            EXPECT_EQ(std::string(error.what()), "setting net_link_key: 4 hexadecimal words of 32 bits expected");
        }
    }
    EXPECT_TRUE(base::isKeySetting("net_link_key")) << "scripts cannot read it";
    EXPECT_THROW(setupOf("net_query_timeout_ms = -1"), std::runtime_error);
}

TEST(NetworkService, StartSetsTheKeyAndTheSettingsForEveryLink) {
    NetworkService::Setup setup;
    setup.linkKey = {1, 2, 3, 4};
    setup.settings.queryTimeoutMs = 123;
    NetworkService::start(setup);
    EXPECT_EQ(linkKey(), (LinkKey{1, 2, 3, 4}));
    EXPECT_EQ(networkSettings().queryTimeoutMs, 123);
    NetworkService::release();
    // The key and the settings are shared by the whole process, so they are put back by hand for
    // the tests that run after this one.
    setLinkKey(builtInLinkKey());
    setNetworkSettings({});
}

}  // namespace
}  // namespace vek::int_network
