// A configuration file on its own: the cipher, the payload's layout, and
// every reason a file is refused.
#include <gtest/gtest.h>

#include "tests/base/hex_bytes.h"

#include <stdexcept>

#include "config_files.h"
#include "net/remote_config/config_cipher.h"
#include "net/remote_config/config_file.h"

namespace {

using namespace remote_config_test;

vek::ConfigCheck checkWith(uint32_t applied = 0, uint32_t configId = 1) {
    vek::ConfigCheck check;
    check.appliedNumber = applied;
    check.configId = configId;
    check.publicKey = testKeys().publicDer();
    return check;
}

TEST(ConfigCipher, DecipheringUndoesEncipheringAndBlocksAreChained) {
    std::string plain(40, 'x');
    plain += "tail";
    std::string bytes = plain;
    vek::encipherConfigPayload(bytes, base::defaultRemoteConfigCipherParams());
    EXPECT_NE(bytes.substr(0, 8), plain.substr(0, 8));
    EXPECT_NE(bytes.substr(0, 8), bytes.substr(8, 8)) << "equal plain blocks differ once chained";
    EXPECT_EQ(bytes.substr(40), "tail") << "a short tail is left as it is";
    vek::decipherConfigPayload(bytes, base::defaultRemoteConfigCipherParams());
    EXPECT_EQ(bytes, plain);
    base::RemoteConfigCipherParams other = base::defaultRemoteConfigCipherParams();
    other.rounds[9] ^= 1;
    vek::encipherConfigPayload(bytes, base::defaultRemoteConfigCipherParams());
    vek::decipherConfigPayload(bytes, other);
    EXPECT_NE(bytes, plain);
}

// A fixed text enciphered with today's constants: files the server makes
// keep deciphering to the same bytes (the tail past the last whole block
// stays as it is).
TEST(ConfigCipher, TodaysConstantsGiveTheFixedVector) {
    const std::string plain = "remote configuration, three blocks+tail";
    const std::string enciphered = "0985CE8503522DC9F181ADDE3FB73061CE5D95CA09E03F480D5C0BF6338BBFCA6B732B7461696C";
    std::string bytes = plain;
    vek::encipherConfigPayload(bytes, base::defaultRemoteConfigCipherParams());
    EXPECT_EQ(cipher_test::hexOf(bytes), enciphered);
    vek::decipherConfigPayload(bytes, base::defaultRemoteConfigCipherParams());
    EXPECT_EQ(bytes, plain);
}

TEST(ConfigFile, ASignedNewerFileForThisTerminalIsAccepted) {
    ASSERT_TRUE(testKeys().made());
    const auto payload = vek::checkConfigFile(configFile(5, 1, "x = 1"), checkWith());
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload->number, 5u);
    EXPECT_EQ(payload->script, "x = 1");
    EXPECT_EQ(payload->trailer, "end");
    // CR LF line ends and a third line read the same.
    std::string crlf = configFile(5, 1, "x = 1");
    crlf.replace(crlf.find('\n'), 1, "\r\n");
    EXPECT_TRUE(vek::checkConfigFile(crlf + "\r\nthird line", checkWith()));
}

TEST(ConfigFile, RefusedFiles) {
    ASSERT_TRUE(testKeys().made());
    const vek::ConfigPayload good = signedPayload(5, 1, "x = 1");
    vek::ConfigPayload otherId = signedPayload(5, 2, "x = 1");
    vek::ConfigPayload unsigned_ = good;
    unsigned_.script = "x = 2";
    const std::string hex = configFile("5;1", good).substr(4);
    struct Case {
        const char* what;
        std::string file;
        uint32_t applied;
    };
    const std::vector<Case> cases = {
        {"equal to the applied number", configFile("5;1", good), 5},
        {"older than the applied number", configFile("5;1", good), 6},
        {"another id in line 1", configFile("5;2", good), 0},
        {"another id in the payload", configFile("5;1", otherId), 0},
        {"a script the signature does not cover", configFile("5;1", unsigned_), 0},
        {"odd hexadecimal", "5;1\n" + hex.substr(1), 0},
        {"a G in the hexadecimal", "5;1\nG" + hex.substr(1), 0},
        {"one line", "5;1", 0},
        {"one field", "5\n" + hex, 0},
        {"no payload", "5;1\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(vek::checkConfigFile(c.file, checkWith(c.applied)));
    }
    EXPECT_THROW(vek::checkConfigFile("x;1\n" + hex, checkWith()), std::invalid_argument);
}

TEST(ConfigFile, ATextCountRunningPastThePayloadIsRefused) {
    ASSERT_TRUE(testKeys().made());
    std::string bytes = vek::writeConfigPayload(signedPayload(5, 1, "x = 1"));
    // The script's count is the two bytes after the signature text and the
    // fixed fields; make it claim more than is left.
    const size_t scriptCount = 2 + 2 + 256 + 2 + 4 + 2;
    bytes[scriptCount] = '\xff';
    bytes[scriptCount + 1] = '\x7f';
    EXPECT_FALSE(vek::readConfigPayload(bytes));
    // A payload that simply ends keeps its later fields empty.
    const auto shortened = vek::readConfigPayload(bytes.substr(0, scriptCount));
    ASSERT_TRUE(shortened);
    EXPECT_EQ(shortened->number, 5u);
    EXPECT_TRUE(shortened->script.empty());
}

TEST(ConfigFile, APayloadThatIsNoWholeBlockIsReadWithoutDeciphering) {
    ASSERT_TRUE(testKeys().made());
    vek::ConfigPayload payload = signedPayload(7, 1, "ab");
    payload.trailer.clear();
    const std::string bytes = vek::writeConfigPayload(payload);
    ASSERT_NE(bytes.size() % 8, 0u);
    EXPECT_TRUE(vek::checkConfigFile("7;1\n" + toHex(bytes), checkWith()));
}

}  // namespace
