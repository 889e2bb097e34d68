#pragma once
// One pointer of the input layer: a finger slot or the mouse. The platform's
// pointer input keeps eighteen of them (touch pointers 1 to 17, the mouse 18)
// and stamps the index into every TouchEvent it builds.
#include <cstdint>

#include "engine/core/geometry.h"

namespace engine {

class PointerState {
public:
    // The index the mouse pointer always has; touch pointers count from 1.
    static constexpr int kMouseIndex = 18;
    static constexpr int kTouchPointers = 17;

    explicit PointerState(int index = 1) : _index(index) {}

    int getIndex() const { return _index; }

    // Bit n is set while button n is held (0 left, 1 middle, 2 right).
    int getPressedMask() const { return _pressed; }
    bool isPressed(int button = 0) const { return button >= 0 && button < 31 && (_pressed >> button) & 1; }
    void setPressed(int button, bool down) {
        if (button < 0 || button >= 31)
            return;
        if (down)
            _pressed |= 1 << button;
        else
            _pressed &= ~(1 << button);
    }

    // Last position in window pixels.
    const Vector2& getPosition() const { return _position; }
    void setPosition(const Vector2& position) { _position = position; }

private:
    int _index;
    int _pressed = 0;
    Vector2 _position;
};

}  // namespace engine
