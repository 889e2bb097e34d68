#pragma once
// Where oxy.keyIsPressed and oxy.keyLampOn reach the keys beyond the
// keyboard: the USB key panel and the game I/O board, each connected here by
// its own subsystem once it exists. Main thread only.
#include <cstdint>
#include <memory>

namespace engine::key_devices {

// A cabinet device with keys and lamps; each ignores codes not its own.
class CabinetKeys {
public:
    virtual ~CabinetKeys() = default;
    virtual bool keyIsPressed(int code) = 0;
    virtual void keyLampOn(int code, uint16_t blinkRate, uint32_t blinkMask) = 0;
};

// Null disconnects the device.
void setUsbKeyPanel(std::shared_ptr<CabinetKeys> panel);
void setGameBoard(std::shared_ptr<CabinetKeys> board);

// Codes below 512 ask the keyboard (only 0 to 255 can be held); others ask
// the panel first, then the board. False when no device knows the code.
bool keyIsPressed(int code);
// Every connected device receives the request: the panel, then the board.
void keyLampOn(int code, uint16_t blinkRate, uint32_t blinkMask);

}  // namespace engine::key_devices
