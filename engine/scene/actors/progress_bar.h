#pragma once
// A sprite that shows only a part of its frame, chosen by a progress value
// from 0 to 1 and a direction: a strip that grows from one side (left,
// bottom, right or top), or a radial sweep from twelve o'clock, clockwise or
// counter-clockwise. The actor keeps its size whatever the progress; the
// full frame is kept beside the shown part. Setting the progress dispatches
// PROGRESS_CHANGED on the bar (listeners see the new value).
#include "engine/scene/actors/sprite.h"

namespace engine {

class ProgressBar : public Sprite {
public:
    enum Direction {
        dir_0 = 0,           // fills from left to right
        dir_90 = 1,          // fills from bottom to top
        dir_180 = 2,         // fills from right to left
        dir_270 = 3,         // fills from top to bottom
        dir_radial_cw = 4,   // sweeps clockwise from twelve o'clock
        dir_radial_ccw = 5,  // sweeps counter-clockwise from twelve o'clock
    };

    ProgressBar() = default;
    ~ProgressBar() override = default;

    spActor clone(CopyOptions options = 0) const override;
    using Sprite::copyFrom;
    virtual void copyFrom(const ProgressBar& source, CopyOptions options = 0);

    // Clamped to [0, 1]; dispatches PROGRESS_CHANGED (target phase, not
    // bubbling) before the strip directions cut the new part.
    void setProgress(float progress);
    float getProgress() const { return _progress; }
    void setDirection(int direction);
    int getDirection() const { return _direction; }
    const AnimationFrame& getFullFrame() const { return _fullFrame; }

    // The shown frame's destination rectangle, also without a texture; a
    // relative anchor counts against the full frame, so a centred bar stays
    // where it is while it grows.
    RectF getLocalBounds() const override;
    void doRender(const RenderState& state) override;

    void serialize(SerializeData* data) override;
    void deserialize(const DeserializeData* data) override;
    std::string dump() const override;

    // The direction's name ("dir_0" for any value outside the six).
    static const char* directionName(int direction);

protected:
    void animFrameChanged(const AnimationFrame& frame) override;
    // Cuts the shown part out of the full frame; nothing while the shown
    // frame has no texture.
    virtual void updateShownPart();

private:
    void renderRadial(const RenderState& state);

    float _progress = 1.0f;
    int _direction = dir_0;
    AnimationFrame _fullFrame;
};

using spProgressBar = intrusive_ptr<ProgressBar>;

}  // namespace engine
