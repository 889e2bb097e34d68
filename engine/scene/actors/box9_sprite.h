#pragma once
// A sprite drawn as a grid of quads so that it takes any size without
// distorting its borders: two guides per axis cut the frame into a first
// border, a middle segment and a last border; the middle is stretched or
// repeated per axis. Its size is its own: showing a frame keeps it.
#include <string>
#include <vector>

#include "engine/scene/actors/box9_grid.h"
#include "engine/scene/actors/sprite.h"

namespace engine {

class Box9Sprite : public Sprite {
public:
    // A fixed underlying type: a description may carry any number, and the
    // layout treats unknown ones as neither stretching nor tiling.
    enum StretchMode : int {
        TILING = int(Box9Mode::Tiling),
        TILING_FULL = int(Box9Mode::TilingFull),
        STRETCHING = int(Box9Mode::Stretching),
    };

    // Stretching both ways, guides 0; shows the system resources' "btn"
    // when they are loaded. Size 0 by 0.
    Box9Sprite();
    ~Box9Sprite() override = default;

    void setGuides(float x1, float x2, float y1, float y2);
    void setHorizontalGuides(float x1, float x2);
    void setVerticalGuides(float y1, float y2);
    void setVerticalMode(StretchMode mode);
    void setHorizontalMode(StretchMode mode);
    StretchMode getVerticalMode() const { return _vertical; }
    StretchMode getHorizontalMode() const { return _horizontal; }
    float getGuideX1() const { return _guideX1; }
    float getGuideX2() const { return _guideX2; }
    float getGuideY1() const { return _guideY1; }
    float getGuideY2() const { return _guideY2; }

    spActor clone(CopyOptions options = 0) const override;
    using Sprite::copyFrom;
    virtual void copyFrom(const Box9Sprite& source, CopyOptions options = 0);

    // Shows the frame and keeps the actor's size.
    void setAnimFrame(const AnimationFrame& frame) override;
    using Sprite::setAnimFrame;

    // A plain actor's rectangle and hit test, not the frame's.
    RectF getLocalBounds() const override;
    bool isOn(const Vector2& localPoint) override;
    void doRender(const RenderState& state) override;

    void serialize(SerializeData* data) override;
    void deserialize(const DeserializeData* data) override;
    std::string dump() const override;

    // The grid as last prepared (rebuilt lazily before drawing): column and
    // row boundaries, and the texture coordinates of the cut lines.
    const std::vector<float>& getColumnPositions() { prepare(); return _columns.positions; }
    const std::vector<float>& getRowPositions() { prepare(); return _rows.positions; }
    bool isPrepared() const { return _prepared; }

protected:
    void sizeChanged(const Vector2& size) override;
    // Reads the guides and modes of the frame's animation description.
    void animFrameChanged(const AnimationFrame& frame) override;

private:
    void prepare();

    bool _prepared = false;
    StretchMode _vertical = STRETCHING;
    StretchMode _horizontal = STRETCHING;
    float _guideX1 = 0;
    float _guideX2 = 0;
    float _guideY1 = 0;
    float _guideY2 = 0;
    Box9AxisGrid _columns;
    Box9AxisGrid _rows;
};

using spBox9Sprite = intrusive_ptr<Box9Sprite>;

}  // namespace engine
