// The built-in key material: the constants of the block cipher's users (the
// sealed flat-memory files, the accounting memory's slot files, the game
// board, the back-office messages, the kiosk credit's data blocks, the
// remote configuration's payload and the terminal link, whose ciphers share
// the same half-rounds) and the RFID cards' factory key.
#include "base/block_decipher.h"
#include "base/params_settings.h"

namespace base {

const BlockCipherParams& defaultCachedDataCipherParams() {
    static const BlockCipherParams params{{0x910867CA, 0xBED7C485, 0x06FA53BD, 0x27D6163C}, 0, 0};
    return params;
}

const BlockCipherParams& defaultConfigFileCipherParams() {
    static const BlockCipherParams params{
        {0xE7E8442D, 0x1D360C4D, 0x26C2FCF7, 0x6AF0C264, 0xF542C3A4, 0x69EF0E78, 0xC3ABB424, 0xCDFD831E,
         0x7A154B44, 0xA4A087F1, 0xC69B9CA8, 0x1BE354E5, 0xA104319C, 0x762A8F84, 0xB5FEEB48, 0x5A73E65B,
         0x19A85E6E, 0x815B677A, 0x2DF22FA0, 0xAD3C31DB, 0xC004B4D1, 0x394E6364, 0xB8B277C3, 0x65D6D2EF,
         0x76A2F57A, 0xE95F3F20, 0xC7E8A3FC, 0xA4E585E9, 0xAB06E2F8, 0x4991611C, 0x9885C4D1, 0xBC27FB36},
        0xFA3F366B,
        0x5C20E981};
    return params;
}

const SealedFileParams& defaultSealedFileParams() {
    static const SealedFileParams params{
        0x0228566C,
        0xB843D26A,
        {0xF1059EF8, 0xFECA0692, 0x7AD70919, 0xD949FBD2, 0xC3DD3195, 0x9480D8AF, 0xBF59F9B5, 0xFC95B962, 0x0F6656B1,
         0x945332EA}};
    return params;
}

const SlotFileParams& defaultSlotFileParams() {
    static const SlotFileParams params{{0x5E1A7C93, 0xC40B2D68, 0x9F36E185, 0x2B7D40CE}, 0x71C3A59E, ".gsd"};
    return params;
}

const BoardLinkParams& defaultBoardLinkParams() {
    static const BoardLinkParams params{{0x3C6EF372, 0xA54FF53A, 0x510E527F, 0x9B05688C},
                                        {0x1F83, 0xD9AB, 0x5BE0, 0xCD19}};
    return params;
}

const BlockCipherParams& defaultKioskCipherParams() {
    static const BlockCipherParams params{
        {0xDBEDE3C6, 0x2EDFF1A5, 0xDBAD9AB1, 0xEDD4C795, 0x851DFFE7, 0x8897F8B5, 0xED3CE1E7, 0x80AE8427,
         0x02FBC56C, 0xB20A8524, 0xF33F12D5, 0xE7FB0B64, 0x6A34CCF8, 0x483C8C86, 0xAD8BE98D, 0x5CB9B948,
         0x9343F6AC, 0x17F1FDD7, 0x8B34D88D, 0xB1FFF2F3, 0xD3E34F31, 0xCCCD78B2, 0xDA4C474E, 0x453D9628,
         0x8ABE8F90, 0x7AD42320, 0xA5BAEE75, 0xD4B355CE, 0x8A733DC6, 0xA42E8164, 0x6FB3928E, 0xE7F3DA31},
        0,
        0};
    return params;
}

const BackOfficeCipherParams& defaultBackOfficeCipherParams() {
    static const BackOfficeCipherParams params{
        {0x58AC85D7, 0xA8B9A7B5, 0x45796FF2, 0x5DBD912D, 0xCB446713, 0x301BA4F2},
        {0xE92E571F, 0xE3182271, 0x62243EAB, 0x34599359, 0xCE408910, 0xE8CF7067, 0xC4083FAA, 0xA03AAC9D},
        0xD2B021B8,
        0x33028DBB};
    return params;
}

const NetLinkKey& defaultNetLinkKey() {
    static const NetLinkKey key{0x51A7C0DE, 0x7E4B19F3, 0xC2D86A05, 0x3B91E46D};
    return key;
}

const RfidCardKey& defaultRfidCardKey() {
    static const RfidCardKey key{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    return key;
}

const RemoteConfigCipherParams& defaultRemoteConfigCipherParams() {
    static const RemoteConfigCipherParams params{
        {0x6B1D2C47u, 0x93E0F51Au, 0x2F7A8C63u, 0xD4516B0Eu, 0x58C3A9F2u, 0x0E9D4B71u, 0xB26F1783u, 0x47A8E5D9u,
         0xC1340F6Au, 0x7DE2968Bu},
        0x3A5C7E91u,
        0xE4B2D068u};
    return params;
}

}  // namespace base
