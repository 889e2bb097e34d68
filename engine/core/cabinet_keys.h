#pragma once
// The cabinet's key codes, the vocabulary of the key-device seam
// (key_devices.h): the game board's 24 inputs and 14 lamps as codes 1613 to
// 1638, and the keyboard events that the cabinet's devices push for their keys
// (the board thread from input changes, the USB key panel's worker for the
// panel's own codes), so that scripts see buttons and doors like keyboard keys.
#include <cstdint>
#include <span>

namespace engine::key_devices {

inline constexpr int kFirstCabinetKey = 1613;
inline constexpr int kLastCabinetKey = 1638;
inline constexpr int kBoardInputBits = 24;
inline constexpr int kBoardLampSlots = 14;

// One cabinet key; -1 where the key has no input or no lamp.
struct CabinetKey {
    int code;
    int8_t inputBit;
    int8_t lampSlot;
    int8_t lampBit;  // of the output word
};

// Every key, by rising code.
std::span<const CabinetKey> cabinetKeys();
// Null for a code that is not the board's.
const CabinetKey* findCabinetKey(int code);
// The code of an input bit (0 to 23); every bit has one.
int cabinetKeyOfInput(int bit);
// Whether the key's input bit is set in the input word; false for a key
// without an input and for codes that are not the board's.
bool cabinetKeyPressed(uint32_t inputWord, int code);

// Pushes one cabinet key's event onto SDL's queue: down or up, window 0 (the
// main stage), the code as scancode and as key code (with SDL's
// scancode-to-key mask). False when SDL's queue refused it. Any thread.
bool pushCabinetKeyEvent(int code, bool down);

// Pushes one key event onto SDL's queue for every input bit that differs
// between the two words, in rising bit order: down when the bit is now set,
// up when clear, window 0 (the main stage), the cabinet code as scancode and
// as key code (with SDL's scancode-to-key mask). Returns how many were pushed.
int pushInputKeyEvents(uint32_t lastWord, uint32_t newWord);

}  // namespace engine::key_devices
