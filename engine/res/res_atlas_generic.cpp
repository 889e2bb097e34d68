/*
 * Packs the images of an atlas element into textures while the description is read. Each image is
 * decoded, cut into a grid, trimmed and placed in the open texture held by AtlasBuildState; when a
 * frame does not fit, that texture is finished and another started. Frames first carry pixel
 * rectangles, and masks first carry offsets into _hitTestBytes, because final texture sizes and
 * the buffer's address are unknown until all images are done. A second pass then turns them into
 * fractions and pointers, using the sizes that finishAtlasTexture noted.
 */
#include "engine/res/res_atlas_generic.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "engine/core/log.h"
#include "engine/fs/file.h"
#include "engine/res/hit_test_mask.h"
#include "engine/res/load_context.h"
#include "engine/res/res_anim.h"
#include "engine/res/resources.h"

namespace engine {

namespace {

// A frame whose mask lives at an offset of the atlas's buffer until the
// buffer stops growing.
struct PendingMask {
    // A plain pointer; the build's list of animations keeps it alive until the masks are attached.
    ResAnim* anim;
    int frame;
    HitTestMaskPlace place;
};

// Copies the edge rows and columns of a placed source into the padding
// around it, so that filtering at the frame's border samples its own pixels.
void extendEdges(MemoryTexture& atlas, const ImageData& source, const Rect& dest, const Rect& bounds, int frameWidth,
                 int frameHeight) {
    const int atlasW = atlas.getWidth();
    const int atlasH = atlas.getHeight();
    // A side is copied only where the trimmed area touches the frame's border and the atlas has a
    // pixel beyond it. A 32 x 32 frame trimmed to (0, 4, 32, 28) gets left, right and bottom
    // copies but none on top, where trimming already removed rows. Corner pixels are not written.
    if (bounds.y == 0 && dest.y != 0)
        atlas.updateRegion(dest.x, dest.y - 1, source.getRect(Rect(0, 0, dest.w, 1)));
    if (bounds.bottom() == frameHeight && dest.bottom() != atlasH)
        atlas.updateRegion(dest.x, dest.bottom(), source.getRect(Rect(0, dest.h - 1, dest.w, 1)));
    if (bounds.x == 0 && dest.x != 0)
        atlas.updateRegion(dest.x - 1, dest.y, source.getRect(Rect(0, 0, 1, dest.h)));
    if (bounds.right() == frameWidth && dest.right() != atlasW)
        atlas.updateRegion(dest.right(), dest.y, source.getRect(Rect(dest.w - 1, 0, 1, dest.h)));
}

// Rectangles that merely touch give the empty Rect: for (0, 0, 10, 10) and (10, 0, 5, 5) both left
// and right are 10.
Rect intersect(const Rect& a, const Rect& b) {
    const int left = std::max(a.x, b.x);
    const int top = std::max(a.y, b.y);
    const int right = std::min(a.right(), b.right());
    const int bottom = std::min(a.bottom(), b.bottom());
    if (right <= left || bottom <= top)
        return Rect();
    return Rect(left, top, right - left, bottom - top);
}

}  // namespace

ResAtlasGeneric::ResAtlasGeneric() = default;

// The base class would read each record's basePath as a file, but here that is only a label and
// the packed pixels came from memory.
void ResAtlasGeneric::onLoad(LoadResourcesContext*) {}

// Releasing here would lose pixels that onLoad does not bring back; the base destructor releases
// the textures.
void ResAtlasGeneric::onUnload() {}

// Overwrites the pixels and packer of the state, so an open texture must go through
// finishAtlasTexture first. The new texture has no size or pixels yet, but frames can already
// refer to it.
void ResAtlasGeneric::startAtlasTexture(int width, int height, TextureFormat format, AtlasBuildState& state,
                                        const std::string& name) {
    state.image.init(width, height, format);
    state.image.fillZero();
    state.packer.clear();
    state.packer.reset(width, height, 3);
    AtlasTexture record;
    record.base = newNativeTexture();
    record.base->setName(name);
    record.basePath = name;
    _textures.push_back(record);
    state.texture = record.base;
    ++_current;
}

void ResAtlasGeneric::finishAtlasTexture(AtlasBuildState& state, bool linearFilter, bool clampToEdge) {
    if (!state.texture)
        return;
    const Rect& used = state.packer.usedBounds();
    // Starts at (0, 0) rather than at the used bounds' corner, so placed coordinates stay valid
    // without shifting. If the used bounds end at 700 and 300 in a 2048 x 2048 atlas, only 700 x
    // 300 pixels are uploaded.
    const Rect area(0, 0, std::max(used.right(), 0), std::max(used.bottom(), 0));
    // Noted before the empty check, so that the second pass also finds textures that received no
    // pixels.
    _finishedSizes.emplace_back(state.texture.get(), area);
    if (area.isEmpty())
        return;  // nothing was placed: there are no pixels to upload
    // The request gets an image of its own, because the state's image is overwritten when the next
    // texture starts.
    intrusive_ptr<MemoryTexture> pixels(new MemoryTexture());
    pixels->initFromImage(state.image.lock(&area));
    CreateTextureRequest request;
    request.source = pixels;
    request.target = state.texture;
    request.linearFilter = linearFilter;
    request.clampToEdge = clampToEdge;
    LoadResourcesContext::current()->createTexture(request);
}

void ResAtlasGeneric::buildAtlases(ResourceBuildContext& context) {
    _current = 0;
    ResourceXmlCursor& cursor = context.cursor;
    const pugi::xml_node atlasElement = cursor.getElement();
    int atlasWidth = atlasElement.attribute("width").as_int(kDefaultAtlasWidth);
    int atlasHeight = atlasElement.attribute("height").as_int(kDefaultAtlasHeight);
    // The whole atlas image is allocated at once: a size from a broken
    // description must not ask for gigabytes (or a negative size).
    if (atlasWidth <= 0 || atlasHeight <= 0 || atlasWidth > kMaxAtlasSide || atlasHeight > kMaxAtlasSide) {
        log::errorFormatted("atlas '%s': size %d x %d out of range, using %d x %d",
                            atlasElement.attribute("id").as_string(), atlasWidth, atlasHeight, kDefaultAtlasWidth,
                            kDefaultAtlasHeight);
        // Both sides are replaced even if one was valid: 9000 x 512 becomes 2048 x 2048.
        atlasWidth = kDefaultAtlasWidth;
        atlasHeight = kDefaultAtlasHeight;
    }
    TextureFormat format = textureFormatFromString(atlasElement.attribute("format").as_string("8888"));
    // Packing copies rectangles of pixels, so it needs a format with a fixed number of bytes per
    // pixel.
    if (getBytesPerPixel(format) == 0) {
        log::errorFormatted("atlas '%s': format '%s' cannot be packed, using R8G8B8A8",
                            atlasElement.attribute("id").as_string(), atlasElement.attribute("format").as_string());
        format = TextureFormat::R8G8B8A8;
    }
    readTextureFlags(atlasElement);

    AtlasBuildState state;
    std::vector<spResAnim> built;
    std::vector<PendingMask> masks;

    for (ResourceXmlCursor child = cursor.nextImage(); child.getElement(); child = cursor.nextImage()) {
        const pugi::xml_node image = child.getElement();
        const std::string file = child.resolvePath("file");
        if (image.attribute("file").as_string()[0] == 0) {
            createEmptyAnim(this, child, context);
            continue;
        }
        const bool trim = image.attribute("trim").as_bool(true);
        const bool extend = image.attribute("extend").as_bool(true);
        // extendEdges writes one pixel beyond each side of a placed frame, so padding is requested
        // exactly when those copies are made.
        const int pad = extend ? 2 : 0;

        file::ByteBuffer bytes;
        file::readFile(file, bytes, ReportError);
        MemoryTexture decoded;
        // A missing or broken file decodes to the transparent 16 x 16 image.
        decoded.initFromBuffer(bytes, true, format);
        // The packed image has a single format, so a source that decoded to another is converted
        // before its pixels are copied.
        if (decoded.getFormat() != format) {
            MemoryTexture converted;
            decoded.convert(converted, format);
            decoded.swap(converted);
        }
        if (decoded.getWidth() == 0)
            continue;

        int rows = std::max(image.attribute("rows").as_int(0), 1);
        int cols = std::max(image.attribute("cols").as_int(0), 1);
        int frameWidth = image.attribute("frame_width").as_int(0);
        int frameHeight = image.attribute("frame_height").as_int(0);
        // A positive frame size overrides the count: 256 pixels with frame_width 60 give 4 columns
        // and leave 16 pixels unused. Without it the count decides, so 4 columns give 64 pixels
        // each. The lower limit of 1 on the counts keeps these divisions away from zero.
        if (frameWidth > 0)
            cols = decoded.getWidth() / frameWidth;
        else
            frameWidth = decoded.getWidth() / cols;
        if (frameHeight > 0)
            rows = decoded.getHeight() / frameHeight;
        else
            frameHeight = decoded.getHeight() / rows;
        // A frame wider than the image, or more columns than pixels, drops the image without an
        // animation. The same problem in height gives 0 rows, and the animation is still
        // registered, without frames.
        if (cols == 0 || frameWidth == 0)
            continue;
        // More rows than pixel rows would make frames without pixels.
        if (frameHeight == 0)
            rows = 0;

        spResAnim anim(new ResAnim(this));
        built.push_back(anim);
        const float scale = child.getScaleFactor();
        const ImageData whole = decoded.lock();
        ResAnim::Frames frames;
        frames.reserve(static_cast<size_t>(cols) * static_cast<size_t>(rows));

        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < cols; ++column) {
                const ImageData frameView =
                    whole.getRect(Rect(column * frameWidth, row * frameHeight, frameWidth, frameHeight));
                Rect bounds(0, 0, frameWidth, frameHeight);
                HitTestMaskPlace mask;
                // Building the mask also shrinks the bounds to the part worth packing. Without
                // trim the whole frame is packed and no mask is built.
                if (trim)
                    buildHitTestMask(frameView, bounds, _hitTestBytes, mask, child.getHitTest());
                // A frame without pixels (wider grid than image) has nothing to pack.
                bounds = intersect(bounds, Rect(0, 0, frameWidth, frameHeight));
                const ImageData source = frameView.getRect(bounds);

                Rect dest;
                bool placed = false;
                if (!bounds.isEmpty()) {
                    // Opened at the first frame with pixels, so an atlas with nothing to pack
                    // starts no texture.
                    if (!state.texture)
                        startAtlasTexture(atlasWidth, atlasHeight, format, state, getName());
                    placed = state.packer.place(&state.image, source, dest, pad, pad);
                    // A full texture is closed for good; later frames go only to the new one.
                    // Failing on a fresh texture means the frame is too large. It then keeps an
                    // empty rectangle but still takes its cell, so column and row lookups stay
                    // right.
                    if (!placed) {
                        finishAtlasTexture(state, _linearFilter, _clampToEdge);
                        startAtlasTexture(atlasWidth, atlasHeight, format, state, child.getPath());
                        placed = state.packer.place(&state.image, source, dest, pad, pad);
                        if (!placed) {
                            log::errorFormatted("atlas: frame of %d x %d pixels in '%s' does not fit a %d x %d atlas",
                                                bounds.w, bounds.h, file.c_str(), atlasWidth, atlasHeight);
                            dest = Rect();
                        }
                    }
                }
                if (placed && extend)
                    extendEdges(state.image, source, dest, bounds, frameWidth, frameHeight);

                AnimationFrame frame;
                // Still in atlas pixels; the second pass divides by the size of the finished
                // texture.
                const RectF src(float(dest.x), float(dest.y), float(dest.w), float(dest.h));
                const RectF destRect(float(bounds.x), float(bounds.y), dest.w * scale, dest.h * scale);
                frame.initCell(anim.get(), column, row, Diffuse(state.texture, nullptr, true), src, destRect,
                               Vector2(frameWidth * scale, frameHeight * scale));
                // Must come before the push, while the list's size is still this frame's index.
                if (mask.present)
                    masks.push_back(PendingMask{anim.get(), static_cast<int>(frames.size()), mask});
                frames.push_back(std::move(frame));
            }
        }

        anim->initFromElement(image.attribute("file").as_string(), image);
        // The inverse is passed as the texel scale: a scale of 0.5 gives 2, and 0 falls back to 1.
        const float inverse = scale != 0 ? 1.0f / scale : 1.0f;
        anim->initFrames(frames, cols, Vector2(scale, scale), Vector2(inverse, inverse));
        anim->setParent(this);
        context.resources->add(anim.get(), context.options.addShortNames);
    }

    // Closes the last open texture and notes its size, which the pass below needs.
    finishAtlasTexture(state, _linearFilter, _clampToEdge);

    // Source rectangles become fractions of the texture they were packed
    // into, and mask offsets pointers into the buffer, which no longer grows.
    for (const spResAnim& anim : built) {
        for (int i = 0; i < anim->getFramesCount(); ++i) {
            AnimationFrame frame = anim->getFrame(i);
            Rect size;
            for (const auto& finished : _finishedSizes)
                if (finished.first == frame.getBaseTexture().get())
                    size = finished.second;
            const RectF& src = frame.getSrcRect();
            const float w = size.w > 0 ? float(size.w) : 0;
            const float h = size.h > 0 ? float(size.h) : 0;
            // With a used area of 400 x 200, the pixel rectangle (100, 50, 64, 32) becomes (0.25,
            // 0.25, 0.16, 0.16). A frame whose texture has no noted size, or an empty one, gets
            // zeros instead of a division by zero.
            frame.setSrcRect(RectF(w > 0 ? src.getX() / w : 0, h > 0 ? src.getY() / h : 0,
                                   w > 0 ? src.getWidth() / w : 0, h > 0 ? src.getHeight() / h : 0));
            anim->setFrame(i, frame);
        }
    }
    for (const PendingMask& pending : masks) {
        // Reads the frame back from the animation, so the fractions stored above are kept.
        AnimationFrame frame = pending.anim->getFrame(pending.frame);
        HitTestData view;
        view.data = _hitTestBytes.data() + pending.place.offset;
        view.w = pending.place.w;
        view.h = pending.place.h;
        view.pitch = pending.place.pitch;
        frame.setHitTestData(view);
        pending.anim->setFrame(pending.frame, frame);
    }
    // The entries are keyed by plain texture pointers and serve only this build.
    _finishedSizes.clear();
}

}  // namespace engine
