// What the remote configuration's service takes from the parameter store:
// the payload cipher's constants are a key setting like the others, read by
// the one reader and refused, naming the setting, when malformed.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "base/params_settings.h"
#include "base/vek_params.h"
#include "net/remote_config/remote_config_service.h"

namespace {

vek::RemoteConfigService::Setup setupOf(const std::string& chunk) {
    base::VekParams params;
    EXPECT_TRUE(params.runChunk(chunk)) << chunk;
    return vek::RemoteConfigService::Setup::fromParams(params);
}

TEST(RemoteConfigService, TheCipherComesFromItsKeySetting) {
    const base::RemoteConfigCipherParams& today = base::defaultRemoteConfigCipherParams();
    const vek::RemoteConfigService::Setup absent = setupOf("");
    EXPECT_EQ(absent.config.cipher.rounds, today.rounds);
    EXPECT_EQ(absent.config.cipher.chainA, today.chainA);
    const vek::RemoteConfigService::Setup given =
        setupOf("remote_config_cipher = '1 2 3 4 5 6 7 8 9 A, 0xB 0xC'");
    EXPECT_EQ(given.config.cipher.rounds, (std::array<uint32_t, 10>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(given.config.cipher.chainA, 11u);
    EXPECT_EQ(given.config.cipher.chainB, 12u);
}

// A malformed text used to leave today's constants in place with an error
// line: a terminal then refused every file the server enciphered with the
// constants meant. It is refused as every key setting is.
TEST(RemoteConfigService, AMalformedCipherIsRefusedNamingTheSetting) {
    for (const char* text : {"1 2 3", "1 2 3 4 5 6 7 8 9 A B C D", "1 2 3 4 5 6 7 8 9 A B 1FFFFFFFF", "1 2 3 4 5 6 7 8 9 A B Z"}) {
        try {
            setupOf(std::string("remote_config_cipher = '") + text + "'");
            ADD_FAILURE() << text << " was taken";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "setting remote_config_cipher: 12 hexadecimal words of 32 bits expected")
                << text;
        }
    }
}

// A casino that does not use it turns it off: the service starts nothing.
TEST(RemoteConfigService, TheSettingTurnsItOff) {
    EXPECT_TRUE(setupOf("").enabled);
    EXPECT_TRUE(setupOf("remote_config = true").enabled);
    const vek::RemoteConfigService::Setup off = setupOf("remote_config = false");
    EXPECT_FALSE(off.enabled);
    vek::RemoteConfigService::start(off);
    EXPECT_EQ(vek::RemoteConfigService::current(), nullptr);
    vek::RemoteConfigService::frameUpdate();
    vek::RemoteConfigService::release();
}

}  // namespace
