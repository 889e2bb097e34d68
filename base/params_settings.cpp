#include "base/params_settings.h"

#include <cstddef>
#include <cstdint>

namespace base {
namespace {

// Each text is stored with every byte XOR-ed with a key that starts at the
// given seed and grows by 0x3B per byte, so that no name can be found in the
// binary with a plain text search.
template <size_t N>
std::string unscramble(uint8_t seed, const uint8_t (&bytes)[N]) {
    std::string text(N, '\0');
    uint8_t key = seed;
    for (size_t i = 0; i < N; ++i) {
        text[i] = static_cast<char>(bytes[i] ^ key);
        key = static_cast<uint8_t>(key + 0x3B);
    }
    return text;
}

constexpr uint8_t kLocationName[] = {0xC3, 0x83, 0x69, 0x39, 0xCC, 0xA2, 0x66, 0x27, 0x1E, 0xCE, 0x9C, 0x5F, 0x05};
constexpr uint8_t kUrlTemplateName[] = {0x33, 0xF1, 0xB4, 0x64, 0x2B, 0xE6, 0xE1, 0x8C, 0x46, 0x03};
constexpr uint8_t kHiddenTextName[] = {0xE2, 0xA9, 0x75, 0x34, 0x14, 0xDB, 0x96, 0x71, 0x1C, 0xD6, 0xB3};
constexpr uint8_t kLocalPrefix[] = {0x48, 0x00, 0xC8, 0xBA, 0x20, 0x7A, 0xBF};
constexpr uint8_t kDefaultLocation[] = {0xA5, 0x97, 0x55, 0x11, 0x95, 0xC5, 0x0A, 0x4E};
constexpr uint8_t kLocalConfigName0[] = {0x0E, 0xC7, 0x8D, 0x78, 0x30, 0xF3, 0xE1, 0x66, 0x2A, 0xE3, 0xDA, 0x9A};
constexpr uint8_t kLocalConfigName1[] = {0x74, 0x3C, 0xED, 0xA8, 0x68, 0x60};

}  // namespace

ParamsSettings ParamsSettings::builtIn() {
    ParamsSettings s;
    s.locationName = unscramble(0xA7, kLocationName);
    s.urlTemplateName = unscramble(0x5C, kUrlTemplateName);
    s.hiddenTextName = unscramble(0x91, kHiddenTextName);
    s.localPrefix = unscramble(0x2E, kLocalPrefix);
    s.defaultLocation = unscramble(0xC3, kDefaultLocation);
    s.localConfigNames = {unscramble(0x6D, kLocalConfigName0), unscramble(0x18, kLocalConfigName1)};
    s.zCipher = defaultConfigFileCipherParams();
    // Four characters that Lua reads as blank, so the marker may stay in the text.
    s.zEndMarker = std::string(" \t\r\n");
    s.sealedFiles = defaultSealedFileParams();
    s.slotFiles = defaultSlotFileParams();
    s.boardLink = defaultBoardLinkParams();
    s.backOffice = defaultBackOfficeCipherParams();
    s.kioskCipher = defaultKioskCipherParams();
    s.netLinkKey = defaultNetLinkKey();
    s.rfidCardKey = defaultRfidCardKey();
    s.remoteConfig = defaultRemoteConfigCipherParams();
    return s;
}

}  // namespace base
