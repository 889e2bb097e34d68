#pragma once
// The fixed texts and keys behind the parameter store: the names of the three
// parameters that are read through the hidden-name getters, the prefix that
// marks a base location as a local folder, the built-in base location, the
// configuration names that are always read from local files, and the key set
// and end marker of enciphered ".z" configuration files, the constants
// of the sealed side files of flat-memory images, the key material of the
// accounting memory's slot files, the back-office message constants and
// the constants of the kiosk credit's data blocks.
//
// None of these is written into the binary as plain text: the built-in values
// are assembled at run time from scrambled bytes. They are settings, so that
// a deployment can replace them: the key material through the key settings
// of its configuration (base/key_settings.h); nothing here is ever logged.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/block_decipher.h"

namespace base {

// The sealed files of flat-memory images: the seed of the trailer hash over
// the enciphered bytes, the first chaining word (the second is the script's
// key) and the ten half-round constants K1 to K10 of their block cipher.
// Files sealed with other values cannot be read back.
struct SealedFileParams {
    uint32_t trailerSeed = 0;
    uint32_t chainWord = 0;
    std::array<uint32_t, 10> rounds{};
};

// Today's constants of the sealed files.
const SealedFileParams& defaultSealedFileParams();

// The game-data slot files of the accounting memory: the 128-bit XTEA key,
// the second word of the first chaining value (the first is the slot's
// word) and the file-name suffix. Files written with other values cannot be
// read back.
struct SlotFileParams {
    std::array<uint32_t, 4> key{};
    uint32_t chainConstant = 0;
    std::string suffix;
};

// Today's values of the slot files.
const SlotFileParams& defaultSlotFileParams();

// The game board's key material: the four half-round constants K1 to K4 of
// the packet cipher shared with the board, and the four key words of the
// cipher of the board's RAM. A board written with other values cannot be
// read back.
struct BoardLinkParams {
    std::array<uint32_t, 4> packetRounds{};
    std::array<uint16_t, 4> ramKeyWords{};
};

// Today's values of the game board.
const BoardLinkParams& defaultBoardLinkParams();

// The back-office messages: the six half-round constants K1 to K6 of the
// request cipher, the eight R1 to R8 of the reply cipher and the two chaining
// start words of both. The server must hold the same values.
struct BackOfficeCipherParams {
    std::array<uint32_t, 6> request{};
    std::array<uint32_t, 8> reply{};
    uint32_t chainA = 0;
    uint32_t chainB = 0;
};

// Today's constants of the back-office messages.
const BackOfficeCipherParams& defaultBackOfficeCipherParams();

// The terminal link's 128-bit key, its four words in order. Every peer of a
// link holds the same key.
using NetLinkKey = std::array<uint32_t, 4>;

// Today's key of the terminal link.
const NetLinkKey& defaultNetLinkKey();

// The RFID card key that completes a script's key shorter than six bytes.
using RfidCardKey = std::array<uint8_t, 6>;

// The cards' factory key.
const RfidCardKey& defaultRfidCardKey();

// The remote configuration's payload cipher: the ten half-round constants in
// the order the server enciphers with them, and the two chaining start
// words. The server must hold the same values.
struct RemoteConfigCipherParams {
    std::array<uint32_t, 10> rounds{};
    uint32_t chainA = 0;
    uint32_t chainB = 0;
};

// Today's constants of the remote configuration's payload.
const RemoteConfigCipherParams& defaultRemoteConfigCipherParams();

struct ParamsSettings {
    // Base names N of the hidden-name getters; index i > 0 reads N + "_" + i.
    std::string locationName;     // base locations (getHiddenLocation)
    std::string urlTemplateName;  // back-office URL templates (getServerUrlTemplate)
    std::string hiddenTextName;   // the plain hidden texts (getHiddenString)
    // A location that begins with this prefix names a local folder.
    std::string localPrefix;
    // The location used when the first location parameter is absent.
    std::string defaultLocation;
    // Script or configuration names beginning with one of these are read from
    // local files even when the base location is a remote server.
    std::vector<std::string> localConfigNames;
    // Decipher parameters of ".z" files and the blank text that ends them.
    BlockCipherParams zCipher;
    std::string zEndMarker;
    // Constants of the sealed flat-memory files.
    SealedFileParams sealedFiles;
    // Key material of the accounting memory's slot files.
    SlotFileParams slotFiles;
    // Key material of the game board's packets and RAM.
    BoardLinkParams boardLink;
    // Constants of the back-office messages.
    BackOfficeCipherParams backOffice;
    // The half-round constants of the kiosk credit's data blocks.
    BlockCipherParams kioskCipher;
    // The terminal link's key.
    NetLinkKey netLinkKey{};
    // The RFID card key.
    RfidCardKey rfidCardKey{};
    // Constants of the remote configuration's payload.
    RemoteConfigCipherParams remoteConfig;

    // Today's values, built from their scrambled form.
    static ParamsSettings builtIn();
};

}  // namespace base
