#pragma once
// A sprite whose own drawing and subtree are multiplied by the coverage of
// another sprite, the mask, at the same screen position: the mask's alpha,
// or its red channel (for masks kept in colour images).
#include "engine/scene/actors/sprite.h"

namespace engine {

class MaskedSprite : public Sprite {
public:
    MaskedSprite() = default;
    ~MaskedSprite() override = default;

    void setMask(const spSprite& mask, bool useRChannel = false);
    const spSprite& getMask() const { return _mask; }
    bool getUseRChannel() const { return _useRChannel; }

    spActor clone(CopyOptions options = 0) const override;
    using Sprite::copyFrom;
    // Sprite's copy and the channel choice; the mask is not copied.
    virtual void copyFrom(const MaskedSprite& source, CopyOptions options = 0);

    // Hands itself to its own material, else the render state's.
    void render(const RenderState& parentState) override;

    void serialize(SerializeData* data) override;
    void deserialize(const DeserializeData* data) override;
    // The "mask" attribute names the mask actor in the tree read. A name not
    // found clears the mask; an actor that is not a sprite is refused with a
    // log line and clears it too.
    void deserializeLink(const DeserializeLinkData* data) override;

private:
    spSprite _mask;
    bool _useRChannel = false;
};

using spMaskedSprite = intrusive_ptr<MaskedSprite>;

}  // namespace engine
