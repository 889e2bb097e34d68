#pragma once
// oxy.KeyScanCode: a name for every key code scripts meet. Keyboard keys are
// SDL scan codes (below 512); the cabinet keys of the USB key panel
// (1513-1524) and of the game I/O board (1613-1638) are the system's own.
#include <cstddef>

namespace engine::platform {

struct KeyCodeName {
    const char* name;
    int code;
};

inline constexpr int kFirstPanelKey = 1513;
inline constexpr int kFirstBoardKey = 1613;

// The 241 keyboard rows (SDL's scan codes up to APP2, 284) and the 37 cabinet
// rows, in ascending code order.
extern const KeyCodeName kKeyCodeNames[];
extern const std::size_t kKeyCodeCount;

}  // namespace engine::platform
