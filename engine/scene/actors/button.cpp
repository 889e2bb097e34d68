/*
 * Turns pointer events into a state and the state into a frame of the ResAnim. One pointer at a
 * time can hover and one can press, each remembered by its index, with 0 meaning none; while a
 * press lasts, hover changes do not alter the picture. The release is listened for on the stage,
 * so it is noticed outside the button as well, and that listener must go on release, on leaving
 * the stage and on destruction.
 */
#include "engine/scene/actors/button.h"

#include "engine/res/res_anim.h"
#include "engine/res/resources.h"
#include "engine/res/system_resources.h"
#include "engine/scene/stage.h"
#include "engine/scene/touch_event.h"

namespace engine {

Button::Button() {
    const EventCallback handler = EventCallback::member<&Button::onEvent>(this);
    addEventListener(TouchEvent::TOUCH_DOWN, handler);
    addEventListener(TouchEvent::OVER, handler);
    addEventListener(TouchEvent::OUT, handler);
    addEventListener(TouchEvent::CLICK, handler);
    if (Resources* system = system_resources::get()) {
        _resAnim = system->getResAnim("button", ReportError);
        if (_resAnim)
            updateButtonState(_state);
    }
}

// The stage's callback is bound to this object, so it has to be removed before the object is gone.
Button::~Button() { releaseFromStage(); }

spActor Button::clone(CopyOptions options) const { return cloneActor(*this, options); }

void Button::copyFrom(const Button& source, CopyOptions options) {
    Sprite::copyFrom(source, options);
    // _releaseStage and both pointers stay behind: the stage listener is bound to the source, and
    // the copy has none to remove.
    _state = source._state;
    _resAnim = source._resAnim;
    _row = source._row;
}

void Button::setResAnim(const ResAnim* resAnim, int, int) {
    _resAnim = resAnim;
    updateButtonState(_state);
}

void Button::setRow(int row) {
    _row = row;
    // Called directly because setState would return early on an unchanged state and leave the old
    // row showing.
    updateButtonState(_state);
}

void Button::setState(int state) {
    if (state == _state)
        return;
    _state = state;
    updateButtonState(state);
}

void Button::updateButtonState(int state) {
    if (!_resAnim)
        return;
    // With two columns, over shows column 1, but pressed (2) is out of range and falls back to
    // column 0.
    Sprite::setAnimFrame(_resAnim->getFrame(columnForState(state, _resAnim->getColumns()), _row));
}

void Button::showState(int state) {
    if (_state == state)
        return;
    _state = state;
    updateButtonState(state);
}

void Button::releaseFromStage() {
    if (_releaseStage)
        _releaseStage->removeEventListener(TouchEvent::TOUCH_UP, EventCallback::member<&Button::onEvent>(this));
    _releaseStage = nullptr;
}

void Button::onRemovedFromStage() {
    Sprite::onRemovedFromStage();
    _overPointer = 0;
    if (_pressedPointer == 0)
        return;
    releaseFromStage();
    _pressedPointer = 0;
    showState(kStateNormal);
}

void Button::onEvent(Event* event) {
    if (!TouchEvent::isTouchEvent(event->type))
        return;
    auto* touch = static_cast<TouchEvent*>(event);
    switch (event->type) {
    case TouchEvent::OVER:
        if (_overPointer == 0) {
            _overPointer = touch->index;
            if (_pressedPointer == 0)
                showState(kStateOver);
        }
        break;
    case TouchEvent::OUT:
        if (touch->index == _overPointer) {
            if (_pressedPointer == 0)
                showState(kStateNormal);
            _overPointer = 0;
        }
        break;
    case TouchEvent::TOUCH_DOWN:
        if (_pressedPointer == 0) {
            _pressedPointer = touch->index;
            showState(kStatePressed);
            Stage* stage = getStage() ? getStage() : Stage::instance().get();
            // _releaseStage remembers where the listener was added, so that removal addresses the
            // same stage even if the button has moved since.
            if (stage && !_releaseStage) {
                _releaseStage = stage;
                stage->addEventListener(TouchEvent::TOUCH_UP, EventCallback::member<&Button::onEvent>(this));
            }
        }
        break;
    case TouchEvent::TOUCH_UP:
        if (touch->index == _pressedPointer) {
            showState(kStateNormal);
            releaseFromStage();
            _pressedPointer = 0;
        }
        break;
    case TouchEvent::CLICK:
        event->phase = Event::kPhaseTarget;
        event->target = this;
        break;
    default:
        break;
    }
}

}  // namespace engine
