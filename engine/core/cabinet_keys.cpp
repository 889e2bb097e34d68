/*
 * Maps the codes 1613 to 1638 to bits of the board's input word and turns changes of that word
 * into SDL key events. One constant table is the source of it all: the code-to-key direction
 * indexes it directly, and the bit-to-code direction uses an array derived from it at compile
 * time. pushInputKeyEvents compares two input words and sends each changed bit through that array
 * to pushCabinetKeyEvent. Nothing here remembers the last word, so the caller supplies both.
 */
#include "engine/core/cabinet_keys.h"

#include <SDL2/SDL.h>

#include <array>
#include <cstring>

namespace engine::key_devices {
namespace {

// Rows must stay gapless and in rising code order, because findCabinetKey computes the index from
// the code: 1625 - 1613 = 12 is the row of 1625.
constexpr std::array<CabinetKey, 26> kKeys{{
    {1613, 4, 0, 4},    // ZGB2_HOLD1
    {1614, 3, 1, 3},    // ZGB2_HOLD2
    {1615, 1, 2, 1},    // ZGB2_HOLD3
    {1616, 2, 3, 2},    // ZGB2_HOLD4
    {1617, 5, 4, 5},    // ZGB2_HOLD5
    {1618, 6, 5, 6},    // ZGB2_START
    {1619, 0, 6, 0},    // ZGB2_LINE_0
    {1620, 7, 7, 7},    // ZGB2_BET
    {1621, 17, 8, 16},  // ZGB2_SERVICE
    {1622, 18, 9, 17},  // ZGB2_INFO
    {1623, 19, 10, 18}, // ZGB2_PAYOUT
    {1624, 20, 11, 19}, // ZGB2_AUTO
    {1625, 13, -1, -1}, // ZGB2_KEY_1
    {1626, 15, -1, -1}, // ZGB2_KEY_2
    {1627, 8, -1, -1},  // ZGB2_KEY_3
    {1628, 16, -1, -1}, // ZGB2_KEYBOARD_12
    {1629, 12, -1, -1}, // ZGB2_COIN_A
    {1630, 9, -1, -1},  // ZGB2_COIN_B
    {1631, 22, -1, -1}, // ZGB2_METER_TEST
    {1632, 14, -1, -1}, // ZGB2_DOOR
    {1633, 23, -1, -1}, // ZGB2_DOOR_BOARD
    {1634, 10, -1, -1}, // ZGB2_HOPPER
    {1635, 11, -1, -1}, // ZGB2_HOPPER_FULL
    {1636, 21, -1, -1}, // reported, but scripts have no name for it
    {1637, -1, 12, 15}, // ZGB2_LAMP_BLUE
    {1638, -1, 13, 10}, // ZGB2_LAMP_WHITE
}};

constexpr std::array<int, kBoardInputBits> inputCodes() {
    std::array<int, kBoardInputBits> codes{};
    for (const CabinetKey& key : kKeys)
        if (key.inputBit >= 0)
            codes[key.inputBit] = key.code;
    return codes;
}
constexpr std::array<int, kBoardInputBits> kInputCodes = inputCodes();

// With exactly 24 inputs for 24 slots, a bit used twice must leave another slot at 0, so the two
// checks together also rule out duplicates.
constexpr bool everyInputOnce() {
    int seen = 0;
    for (const CabinetKey& key : kKeys)
        if (key.inputBit >= 0)
            ++seen;
    for (int code : kInputCodes)
        if (code == 0)
            return false;
    return seen == kBoardInputBits;
}
static_assert(everyInputOnce(), "every input bit belongs to exactly one key");

}  // namespace

std::span<const CabinetKey> cabinetKeys() { return kKeys; }

const CabinetKey* findCabinetKey(int code) {
    if (code < kFirstCabinetKey || code > kLastCabinetKey)
        return nullptr;
    return &kKeys[code - kFirstCabinetKey];
}

// at() throws std::out_of_range for a bit outside 0 to 23; a negative one becomes a huge index and
// throws too.
int cabinetKeyOfInput(int bit) { return kInputCodes.at(bit); }

bool cabinetKeyPressed(uint32_t inputWord, int code) {
    const CabinetKey* key = findCabinetKey(code);
    // The sign test comes before the shift because 1637 and 1638 carry -1, and shifting by a
    // negative count is undefined.
    return key && key->inputBit >= 0 && (inputWord >> key->inputBit & 1u);
}

bool pushCabinetKeyEvent(int code, bool down) {
    SDL_Event event{};
    event.key.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.timestamp = SDL_GetTicks();
    event.key.windowID = 0;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = 0;
    // Cabinet codes lie beyond SDL's scancodes: stored as the int they are.
    static_assert(sizeof(event.key.keysym.scancode) == sizeof(code));
    std::memcpy(&event.key.keysym.scancode, &code, sizeof code);
    event.key.keysym.sym = code | SDLK_SCANCODE_MASK;
    event.key.keysym.mod = static_cast<uint16_t>(SDL_GetModState());
    // SDL copies the event, so a local one will do. It returns 0 when an event filter drops the
    // event and a negative value on error; both count as not pushed.
    return SDL_PushEvent(&event) == 1;
}

int pushInputKeyEvents(uint32_t lastWord, uint32_t newWord) {
    // The mask 0xFFFFFF drops changes above bit 23, which have no code. From 0x01 to 0x10, bits 0
    // and 4 differ: 1619 goes up, then 1613 goes down.
    const uint32_t changed = (lastWord ^ newWord) & ((1u << kBoardInputBits) - 1);
    int pushed = 0;
    for (int bit = 0; bit < kBoardInputBits; ++bit) {
        if (changed >> bit & 1u)
            pushed += pushCabinetKeyEvent(kInputCodes[bit], newWord >> bit & 1u);
    }
    return pushed;
}

}  // namespace engine::key_devices
