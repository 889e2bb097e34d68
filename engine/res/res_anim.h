#pragma once
// The animation resource: an ordered list of frames arranged as a grid of
// columns and rows, with the scale factor from texture pixels to display
// units. Atlases create one per image; it can also be cut from an image.
// Loading an animation loads the atlas that owns its frames' textures.
#include <string>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/render/memory_texture.h"
#include "engine/res/animation_frame.h"
#include "engine/res/resource.h"

namespace engine {

class ResAnim : public Resource {
public:
    using Frames = std::vector<AnimationFrame>;

    explicit ResAnim(Resource* atlas = nullptr);
    ~ResAnim() override;

    // Swaps the list with the animation's own (the caller receives the
    // former frames) and points every frame at this animation.
    void initFrames(Frames& frames, int columns, const Vector2& scaleFactor, const Vector2& texelScale);
    // Cuts a new GPU texture made from the image into columns x rows frames;
    // main thread only. A null image only sets the scale factor.
    void init(MemoryTexture* image, int columns = 1, int rows = 1, const Vector2& scaleFactor = Vector2(1, 1));
    // As init, from an image file (decoded premultiplied in its own format;
    // a file that cannot be decoded gives the transparent 16 x 16 image).
    void initFile(const std::string& path, int columns = 1, int rows = 1,
                  const Vector2& scaleFactor = Vector2(1, 1));
    // Cuts the texture into a grid of frames over an image of that size.
    void initGrid(const spNativeTexture& texture, int imageWidth, int imageHeight, int columns, int rows,
                  const Vector2& scaleFactor);

    // The frame, or the shared empty frame when out of range.
    const AnimationFrame& getFrame(int index) const;
    const AnimationFrame& getFrame(int column, int row) const;
    // Replaces a frame in range with a copy; out of range does nothing.
    void setFrame(int index, const AnimationFrame& frame);
    void setFrame(int column, int row, const AnimationFrame& frame);
    // Sets the columns to 0 and resizes the list with default frames.
    void setFramesCount(int count);
    int getFramesCount() const { return static_cast<int>(_frames.size()); }
    int getColumns() const { return _columns; }
    int getRows() const { return _columns > 0 ? getFramesCount() / _columns : 0; }
    const Frames& getFrames() const { return _frames; }

    // The first frame's size ((0, 0) without frames).
    Vector2 getSize() const;
    float getW() const { return getSize().x; }
    float getH() const { return getSize().y; }
    const Vector2& getScaleFactor() const { return _scaleFactor; }
    void setScaleFactor(const Vector2& factor) { _scaleFactor = factor; }
    const Vector2& getTexelScale() const { return _texelScale; }
    void setTexelScale(const Vector2& scale) { _texelScale = scale; }

    // The resource that owns the frames' textures; not counted.
    Resource* getAtlas() const { return _atlas; }
    void setAtlas(Resource* atlas) { _atlas = atlas; }

    // Loads the atlas (counted), if there is one.
    void onLoad(LoadResourcesContext* context) override;
    // Unloads the atlas only when the atlas counts its loads: an uncounted
    // unload would free textures that other animations of the atlas still
    // show, so then nothing happens, as if the atlas stays loaded.
    void onUnload() override;

    // The frame returned for every out-of-range read.
    static const AnimationFrame& emptyFrame();

private:
    int _columns = 1;
    Resource* _atlas = nullptr;
    Vector2 _scaleFactor{1, 1};
    Vector2 _texelScale{1, 1};
    Frames _frames;
};

using spResAnim = intrusive_ptr<ResAnim>;

}  // namespace engine
