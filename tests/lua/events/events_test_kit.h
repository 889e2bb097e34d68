#pragma once
// What the event tests drive from outside the scripts: a fake keyboard, fake
// cabinet devices, injectable timer clocks, and the test binding "test" that
// gives scripts actors, a stage and the engine's side of events.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/key_devices.h"

namespace events_test {

// A cabinet device whose pressed keys are a set and whose lamp requests are logged.
class FakeCabinet : public engine::key_devices::CabinetKeys {
public:
    explicit FakeCabinet(int first, int last) : _first(first), _last(last) {}
    bool keyIsPressed(int code) override { return code >= _first && code <= _last && pressed.count(code) != 0; }
    void keyLampOn(int code, uint16_t rate, uint32_t mask) override { lamps.emplace_back(code, rate, mask); }

    std::set<int> pressed;
    std::vector<std::tuple<int, uint16_t, uint32_t>> lamps;

private:
    int _first;
    int _last;
};

// The keyboard state the engine's keyboard reads while a test runs.
void setKeyHeld(int scancode, bool held);
void useFakeKeyboard();

// The clocks timers read: engine time and tick counter, set by tests.
void setEngineTime(int32_t ms);
void setTicks(uint32_t ms);
void useFakeTimerClocks();

}  // namespace events_test
