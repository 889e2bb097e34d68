/*
 * Cuts an image into a grid of equal frames and hands them out by index or by column and row.
 * initFile decodes and calls init, init makes the texture and calls initGrid, and initGrid ends in
 * initFrames, which stores the frames and ties each to this object. A caller with a ready texture
 * or ready frames can enter at the later steps. Loading and unloading are passed on to the atlas,
 * if there is one.
 */
#include "engine/res/res_anim.h"

#include <utility>

#include "engine/fs/file.h"
#include "engine/res/load_context.h"

namespace engine {

namespace {

const AnimationFrame sharedEmptyFrame;

// A texture without a size gives 0 instead of a division by zero.
float ratio(float part, int whole) { return whole > 0 ? part / static_cast<float>(whole) : 0.0f; }

}  // namespace

ResAnim::ResAnim(Resource* atlas) : _atlas(atlas) {}

ResAnim::~ResAnim() = default;

const AnimationFrame& ResAnim::emptyFrame() { return sharedEmptyFrame; }

void ResAnim::initFrames(Frames& frames, int columns, const Vector2& scaleFactor, const Vector2& texelScale) {
    // The swap leaves the former frames in the caller's vector, so the argument does not keep its
    // content.
    _frames.swap(frames);
    _columns = columns;
    _scaleFactor = scaleFactor;
    _texelScale = texelScale;
    for (AnimationFrame& frame : _frames)
        frame.setResAnim(this);
}

void ResAnim::init(MemoryTexture* image, int columns, int rows, const Vector2& scaleFactor) {
    _scaleFactor = scaleFactor;
    // A null image changes the scale factor only; the present frames stay.
    if (!image)
        return;
    spNativeTexture texture = newNativeTexture();
    texture->init(image->lock(), false);
    initGrid(texture, image->getWidth(), image->getHeight(), columns, rows, scaleFactor);
}

void ResAnim::initFile(const std::string& path, int columns, int rows, const Vector2& scaleFactor) {
    file::ByteBuffer bytes;
    file::readFile(path, bytes, ReportError);
    MemoryTexture image;
    // A missing or broken file decodes to the transparent 16 x 16 image.
    image.initFromBuffer(bytes, true, TextureFormat::undefined);
    init(&image, columns, rows, scaleFactor);
}

void ResAnim::initGrid(const spNativeTexture& texture, int imageWidth, int imageHeight, int columns, int rows,
                       const Vector2& scaleFactor) {
    _scaleFactor = scaleFactor;
    if (!texture)
        return;
    // This also keeps zero out of the divisions below. The former frames are replaced by none.
    if (columns < 1 || rows < 1) {
        Frames none;
        initFrames(none, columns, scaleFactor, _texelScale);
        return;
    }
    // Integer division drops the remainder: 100 pixels in 3 columns give frames 33 wide, and the
    // last pixel column belongs to no frame.
    const int frameWidth = imageWidth / columns;
    const int frameHeight = imageHeight / rows;
    const int textureWidth = texture->getWidth();
    const int textureHeight = texture->getHeight();

    Frames frames;
    frames.reserve(static_cast<size_t>(columns) * static_cast<size_t>(rows));
    const Diffuse diffuse(texture, nullptr, true);
    const Vector2 size(frameWidth * scaleFactor.x, frameHeight * scaleFactor.y);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            // Fractions are taken of the texture, which may be larger than the image: for a
            // 128-pixel image of 4 columns in a 256-pixel texture, column 1 starts at 32 / 256 =
            // 0.125.
            const RectF src(ratio(float(column * frameWidth), textureWidth), ratio(float(row * frameHeight), textureHeight),
                            ratio(float(frameWidth), textureWidth), ratio(float(frameHeight), textureHeight));
            const RectF dest(0, 0, size.x, size.y);
            AnimationFrame frame;
            frame.initCell(this, column, row, diffuse, src, dest, size);
            frames.push_back(std::move(frame));
        }
    }
    initFrames(frames, columns, scaleFactor, _texelScale);
}

const AnimationFrame& ResAnim::getFrame(int index) const {
    // A bad index still yields a valid reference. One to a stored frame, however, ends when the
    // frames are replaced or resized.
    if (index < 0 || index >= getFramesCount())
        return sharedEmptyFrame;
    return _frames[static_cast<size_t>(index)];
}

const AnimationFrame& ResAnim::getFrame(int column, int row) const {
    // Only the combined index is checked: in a grid of 4 columns, column 5 of row 0 is index 5,
    // the second frame of row 1.
    return getFrame(column + row * _columns);
}

void ResAnim::setFrame(int index, const AnimationFrame& frame) {
    if (index < 0 || index >= getFramesCount())
        return;
    _frames[static_cast<size_t>(index)] = frame;
}

void ResAnim::setFrame(int column, int row, const AnimationFrame& frame) { setFrame(column + row * _columns, frame); }

void ResAnim::setFramesCount(int count) {
    // With 0 columns the row no longer counts, so these frames are reached by plain index.
    _columns = 0;
    _frames.resize(count > 0 ? static_cast<size_t>(count) : 0);
}

Vector2 ResAnim::getSize() const {
    if (_frames.empty())
        return sharedEmptyFrame.getSize();
    return _frames.front().getSize();
}

void ResAnim::onLoad(LoadResourcesContext* context) {
    if (_atlas)
        _atlas->load(context);
}

void ResAnim::onUnload() {
    // An atlas without a load counter is left as it is.
    if (_atlas && _atlas->getUseLoadCounter())
        _atlas->unload();
}

}  // namespace engine
