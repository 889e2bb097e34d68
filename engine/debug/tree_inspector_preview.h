#pragma once
// A small picture of one actor's own drawing for the tree inspector, made
// without a render target: the actor is drawn once through a renderer whose
// driver records the draws (VideoDriverCache), and every frame the records
// are replayed on the real driver with their positions moved and scaled
// into the preview's rectangle, fitted into 50 x 50 units over the
// system resources' checkerboard. The recording is made once; later changes
// of the actor are not shown. Main thread only.
#include "engine/render/video_driver_cache.h"
#include "engine/scene/actors/sprite.h"

namespace engine {

class Resources;

class TreeInspectorPreview : public Sprite {
public:
    // The side of the square the picture is fitted into.
    static constexpr float kFitSize = 50.0f;

    // The checkerboard comes from `resources` (the system resources; none
    // leaves the picture without a background).
    explicit TreeInspectorPreview(Resources* resources);
    ~TreeInspectorPreview() override;

    // Records the actor's own content (not its children) and takes the
    // fitted size.
    void capture(Actor* actor);

    void doRender(const RenderState& state) override;

    const VideoDriverCache& getCache() const { return _cache; }
    // Recorded positions to the preview's local space.
    const AffineTransform& getPreviewTransform() const { return _previewTransform; }

private:
    VideoDriverCache _cache;
    AffineTransform _previewTransform;
    Resources* _resources;
    // The replay's copy of the vertices, kept from frame to frame.
    std::vector<uint8_t> _replay;
};

using spTreeInspectorPreview = intrusive_ptr<TreeInspectorPreview>;

}  // namespace engine
