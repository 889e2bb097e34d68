#pragma once
// A sprite that shows another frame of its ResAnim while a pointer is over it
// and while it is pressed: the column follows the state (0 normal, 1 over,
// 2 pressed; column 0 when the ResAnim has fewer columns) and the row is the
// user's, so one ResAnim can hold several buttons, one per row. A click that
// reaches the button from one of its children is handed on as the button's
// own. Built with the "button" frames of the system resources when they are
// loaded. Serialised, hit-tested and drawn as a Sprite.
#include "engine/scene/actors/sprite.h"

namespace engine {

class Button : public Sprite {
public:
    enum State { kStateNormal = 0, kStateOver = 1, kStatePressed = 2 };

    Button();
    ~Button() override;

    spActor clone(CopyOptions options = 0) const override;
    using Sprite::copyFrom;
    // Sprite's copy, then the state, the ResAnim and the row; the pointers
    // that hold the button are not copied.
    virtual void copyFrom(const Button& source, CopyOptions options = 0);

    // Keeps the ResAnim (column and row are not used) and shows the frame of
    // the current state.
    void setResAnim(const ResAnim* resAnim, int column = 0, int row = 0) override;
    void setRow(int row);
    void setState(int state);

    int getState() const { return _state; }
    int getRow() const { return _row; }
    const ResAnim* getButtonResAnim() const { return _resAnim; }
    int getPressedPointer() const { return _pressedPointer; }
    int getOverPointer() const { return _overPointer; }

    // The column a state shows in an animation of `columns` columns.
    static int columnForState(int state, int columns) { return state >= 0 && state < columns ? state : 0; }

    // A button that leaves the stage while pressed is released: the stage
    // listener goes and the button shows its normal frame.
    void onRemovedFromStage() override;

protected:
    // Shows the frame of a state; subclasses may show states differently.
    virtual void updateButtonState(int state);

private:
    void onEvent(Event* event);
    void showState(int state);
    void releaseFromStage();

    const ResAnim* _resAnim = nullptr;
    int _row = 0;
    int _state = kStateNormal;
    uint8_t _pressedPointer = 0;
    uint8_t _overPointer = 0;
    // The stage that holds the release listener while pressed.
    Stage* _releaseStage = nullptr;
};

using spButton = intrusive_ptr<Button>;

}  // namespace engine
