/*
 * Builds an atlas from a meta description made in advance, without opening a texture file. The
 * constructor works in a fixed order: it decodes the mask bytes, declares the textures, then turns
 * each image's text records into frames. Frames point into both the bytes and the textures, so
 * those must be complete first. Sizes come from the meta records, which is why texture fractions
 * can be computed before loading.
 */
#include "engine/res/res_atlas_prebuilt.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "engine/res/hit_test_bytes.h"
#include "engine/res/res_anim.h"
#include "engine/res/resources.h"

namespace engine {

namespace {

// "fs": columns, rows, frame width, frame height and scale.
struct FrameGrid {
    int columns = 0;
    int rows = 0;
    int frameWidth = 0;
    int frameHeight = 0;
    float scale = 1.0f;
};

// Parsing stops at the first field that does not match, and the rest keep their defaults:
// "4,2,64,64" leaves the scale at 1, and an empty text leaves 0 columns, which makes the caller
// skip the image.
FrameGrid parseFrameGrid(const char* text) {
    FrameGrid grid;
    std::sscanf(text, "%d,%d,%d,%d,%f", &grid.columns, &grid.rows, &grid.frameWidth, &grid.frameHeight, &grid.scale);
    return grid;
}

// One frame record: atlas index, x, y, ox, oy, w, h.
struct FrameRecord {
    // x, y, w and h are the rectangle in texture pixels; ox and oy place it within the frame
    // before scaling.
    int atlas = 0, x = 0, y = 0, ox = 0, oy = 0, w = 0, h = 0;
};

}  // namespace

ResAtlasPrebuilt::ResAtlasPrebuilt(ResourceBuildContext& context) {
    ResourceXmlCursor& cursor = context.cursor;
    const pugi::xml_node atlasElement = cursor.getElement();
    const pugi::xml_node meta = cursor.getMeta();

    const TextureFormat format = textureFormatFromString(atlasElement.attribute("format").as_string("8888"));
    readTextureFlags(atlasElement);

    if (pugi::xml_node ht = meta.child("ht")) {
        const auto length = static_cast<size_t>(ht.attribute("len").as_ullong(0));
        _hitTestBytes = decodeHitTestBytes(ht.text().get(), length);
    }

    // True for decoded pixels, false for a compressed record format. A record without a format
    // leaves the value unchanged, and the value after the loop goes to every frame.
    bool premultiplied = true;
    for (pugi::xml_node record = meta.child("atlas"); record; record = record.next_sibling("atlas")) {
        if (pugi::xml_attribute recordFormat = record.attribute("format"))
            premultiplied = !isCompressedFormat(textureFormatFromString(recordFormat.as_string()));
        const std::string basePath = context.prebuiltFolder + record.attribute("file").as_string();
        const std::string alphaName = record.attribute("alpha").as_string();
        const std::string alphaPath = alphaName.empty() ? std::string() : context.prebuiltFolder + alphaName;
        // Declared in record order, because frame records name their texture by its index in this
        // list.
        addAtlasTexture(format, basePath, alphaPath, record.attribute("w").as_int(0), record.attribute("h").as_int(0));
        // One step per record keeps the cursor's meta position level with the records read here.
        cursor.nextMeta();
    }

    for (ResourceXmlCursor child = cursor.nextImage(); child.getElement(); child = cursor.nextImage()) {
        const pugi::xml_node image = child.getElement();
        const std::string file = image.attribute("file").as_string();
        if (file.empty()) {
            createEmptyAnim(this, child, context);
            continue;
        }
        const pugi::xml_node imageMeta = child.getMeta();
        const FrameGrid grid = parseFrameGrid(imageMeta.attribute("fs").as_string());
        const HitTestLayout layout = HitTestLayout::parse(imageMeta.attribute("ht").as_string());
        // The column count divides the frame index below, so it must be positive.
        if (grid.columns <= 0)
            continue;

        spResAnim anim(new ResAnim(this));
        const size_t wanted = grid.rows > 0 ? static_cast<size_t>(grid.columns) * static_cast<size_t>(grid.rows) : 0;
        ResAnim::Frames frames;
        // The count comes from text, so the advance reservation is capped: a 100 x 100 grid
        // reserves 4096 entries and the list grows if more records really follow.
        frames.reserve(std::min<size_t>(wanted, 4096));

        const char* text = imageMeta.text().get();
        size_t masked = 0;
        while (frames.size() < wanted) {
            const char* end = std::strchr(text, ';');
            if (!end)
                break;  // characters after the last ";" are not a record
            FrameRecord r;
            std::sscanf(text, "%d,%d,%d,%d,%d,%d,%d", &r.atlas, &r.x, &r.y, &r.ox, &r.oy, &r.w, &r.h);
            // Advanced before the check below, so that skipping a record cannot read the same one
            // again.
            text = end + 1;
            // Skipped records take no cell, so that a frame's cell stays its
            // place in the list, where lookups by column and row find it.
            const size_t index = frames.size();
            if (r.atlas < 0 || static_cast<size_t>(r.atlas) >= _textures.size())
                continue;
            const AtlasTexture& record = _textures[static_cast<size_t>(r.atlas)];
            const float tw = static_cast<float>(record.base->getWidth());
            const float th = static_cast<float>(record.base->getHeight());
            // An x of 512 in a texture 1024 wide becomes 0.5; a texture declared with size 0 gives
            // zeros.
            const RectF src(tw > 0 ? r.x / tw : 0, th > 0 ? r.y / th : 0, tw > 0 ? r.w / tw : 0, th > 0 ? r.h / th : 0);
            const float s = grid.scale;
            const RectF dest(r.ox * s, r.oy * s, r.w * s, r.h * s);
            AnimationFrame frame;
            // Cells fill row by row: with 4 columns, index 6 is column 2, row 1.
            frame.initCell(anim.get(), static_cast<int>(index % static_cast<size_t>(grid.columns)),
                           static_cast<int>(index / static_cast<size_t>(grid.columns)),
                           Diffuse(record.base, record.alpha, premultiplied), src, dest,
                           Vector2(float(grid.frameWidth), float(grid.frameHeight)));
            if (layout.usable()) {
                // Masks are taken by a running number that advances only with frames that receive
                // one.
                frame.setHitTestData(hitTestView(_hitTestBytes, layout, masked));
                ++masked;
            }
            frames.push_back(std::move(frame));
        }

        anim->initFromElement(file, image);
        const float factor = child.getScaleFactor();
        // Two scales meet here: the cursor's becomes the animation's scale factor, while the
        // grid's sized the frames above and its inverse is the texel scale, so 0.5 gives 2.
        const float texel = grid.scale != 0 ? 1.0f / grid.scale : 1.0f;
        anim->initFrames(frames, grid.columns, Vector2(factor, factor), Vector2(texel, texel));
        anim->setParent(this);
        context.resources->add(anim.get(), context.options.addShortNames);
    }
}

}  // namespace engine
