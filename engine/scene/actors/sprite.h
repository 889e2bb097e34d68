#pragma once
// The actor that shows one animation frame (normally one cell of a ResAnim)
// as one textured quad and takes the frame's size as its own. The base of
// the nine-slice sprite, the colour rectangle, the masked sprite and the
// other picture actors.
#include <string>

#include "engine/res/animation_frame.h"
#include "engine/scene/actors/vstyle_actor.h"

namespace engine {

class ResAnim;
class Resource;
class STDRenderer;

class Sprite : public VStyleActor {
public:
    // Flag bits of the actor's flag word.
    enum : uint16_t {
        kFlagManageResAnim = kFlagReserved1,  // the shown ResAnim's atlas is loaded while shown
        kFlagFlipX = kFlagReserved2,
        kFlagFlipY = kFlagReserved3,
    };

    // Shows the empty frame: size 0 by 0, nothing drawn.
    Sprite();
    // Gives back the load it holds (see setManageResAnim).
    ~Sprite() override;

    spActor clone(CopyOptions options = 0) const override;
    using VStyleActor::copyFrom;
    // VStyleActor's copy, then the frame (through animFrameChanged); with
    // manage-resource set, a load of the frame's atlas is taken.
    virtual void copyFrom(const Sprite& source, CopyOptions options = 0);

    // Shows a cell of an animation: a cell outside the grid shows its empty
    // frame; an animation without frames shows the empty frame at the
    // current size; null shows the empty frame of size 0 by 0.
    virtual void setResAnim(const ResAnim* resAnim, int column = 0, int row = 0);
    // Shows a frame, flipped as the flip flags say, and takes its size.
    virtual void setAnimFrame(const AnimationFrame& frame);
    void setAnimFrame(const ResAnim* resAnim, int column = 0, int row = 0) { setResAnim(resAnim, column, row); }
    // Another cell of the current frame's animation.
    void setColumn(int column);
    void setRow(int row);
    void setColumnRow(int column, int row);

    void setFlippedX(bool flipped);
    void setFlippedY(bool flipped);
    void setFlipped(bool flippedX, bool flippedY);
    bool isFlippedX() const { return hasFlag(kFlagFlipX); }
    bool isFlippedY() const { return hasFlag(kFlagFlipY); }

    // While set, the sprite holds one load of the atlas that owns the shown
    // frame, taken when a frame is shown or copied. Changing the flag loads
    // and unloads nothing; a load the sprite holds is always the one it gives
    // back, so the atlas's count stays balanced in any order of calls.
    void setManageResAnim(bool manage) { setFlag(kFlagManageResAnim, manage); }
    bool getManageResAnim() const { return hasFlag(kFlagManageResAnim); }
    // The resource whose load the sprite holds, or null.
    Resource* getHeldResource() const { return _heldResource.get(); }

    const AnimationFrame& getAnimFrame() const { return _frame; }
    const ResAnim* getResAnim() const { return _frame.getResAnim(); }
    int getColumn() const { return _frame.getColumn(); }
    int getRow() const { return _frame.getRow(); }

    // The frame's destination rectangle, placed by the anchor; the actor's
    // rectangle without a texture.
    RectF getLocalBounds() const override;
    // The rectangle test, then the frame's hit-test mask when it has one.
    bool isOn(const Vector2& localPoint) override;
    void doRender(const RenderState& state) override;

    void serialize(SerializeData* data) override;
    void deserialize(const DeserializeData* data) override;
    std::string dump() const override;

protected:
    // The start of drawing the frame: makes the state's material current and
    // returns its renderer, or null when there is nothing to draw (no
    // material, no base texture, no renderer). The material becomes current
    // before the texture is looked at, so even a sprite without one ends the
    // batch of the material before it.
    STDRenderer* beginFrameRender(const RenderState& state);
    // The colour the frame is drawn in: the actor's colour with the state's
    // alpha, premultiplied for the layer modes that need it.
    Color frameColor(const RenderState& state) const;
    // Called after the shown frame changed.
    virtual void animFrameChanged(const AnimationFrame& frame) {}
    // Shows the empty frame with that frame size.
    void showEmptyFrame(const Vector2& frameSize);
    // Stores the frame (flipped by the flags), without size or hook.
    void storeFrame(const AnimationFrame& frame);
    // Gives back the held load and, with manage-resource set, takes one of
    // the frame's atlas.
    void holdResourceOf(const AnimationFrame& frame);

    AnimationFrame _frame;

private:
    intrusive_ptr<Resource> _heldResource;
};

using spSprite = intrusive_ptr<Sprite>;

// The atlas that owns the frames of an animation (the resource whose load a
// managing sprite holds), or null.
Resource* ownerResourceOf(const ResAnim* resAnim);

}  // namespace engine
