/*
 * Creates the animations of a Starling atlas and looks after the one texture they share. Creation
 * reads the XML, settles the texture's size, then turns neighbouring sub-textures of one name into
 * the frames of an animation. The size must be known before the frames, because their source
 * rectangles are stored as fractions of it. The frames refer to the texture object rather than its
 * pixels, so loading, unloading and restoring do not touch the animations. Those are added to the
 * resources here, while the atlas itself is just returned to the caller.
 */
#include "engine/res/res_starling_atlas.h"

#include <cstdint>
#include <utility>

#include "engine/core/path.h"
#include "engine/fs/file.h"
#include "engine/render/image_decoding.h"
#include "engine/render/memory_texture.h"
#include "engine/res/load_context.h"
#include "engine/res/res_anim.h"
#include "engine/res/res_atlas.h"
#include "engine/res/resources.h"

namespace engine {

namespace {

// Sub-texture names are used up to this many bytes.
constexpr size_t kMaxSubTextureName = 254;

// The image's size from its header, when the format tells it there.
bool readHeaderSize(const std::string& imagePath, int& width, int& height) {
    file::fileHandle* handle = file::open(imagePath, "rb", ReportError);
    if (!handle)
        return false;
    uint8_t header[64] = {};
    const uint32_t got = file::read(handle, header, sizeof(header));
    file::close(handle);
    ImageType type = ImageType::unknown;
    // A read of no bytes, or a size not found within these first bytes, gives false and makes init
    // decode the whole image.
    return got > 0 && readImageSize(header, got, type, width, height);
}

}  // namespace

ResStarlingAtlas::ResStarlingAtlas() = default;

// Frames elsewhere may keep the texture alive; its restore callback must
// not reach this atlas once it is gone.
ResStarlingAtlas::~ResStarlingAtlas() {
    if (_texture)
        _texture->unregisterRestore();
}

void ResStarlingAtlas::init(ResourceBuildContext& context) {
    const std::string filePath = context.cursor.resolvePath("file");
    file::ByteBuffer content;
    file::readFile(filePath, content, ReportError);
    pugi::xml_document document;
    if (!content.empty()) {
        // A parse error is logged and not fatal: the part of the tree that was built is still
        // used.
        const pugi::xml_parse_result parsed = document.load_buffer(content.data(), content.size());
        if (!parsed)
            log::warning("starling atlas %s: %s at offset %d", filePath.c_str(), parsed.description(),
                         int(parsed.offset));
    }
    // Without any element root ends up null; its attributes then read as empty and the loop over
    // the sub-textures does not run.
    pugi::xml_node root = document.first_child();
    while (root && root.type() != pugi::node_element)
        root = root.next_sibling();

    _imagePath = path::extractFolder(filePath) + root.attribute("imagePath").as_string();
    _texture = newNativeTexture();

    const pugi::xml_node meta = context.cursor.getMeta();
    int width = 0;
    int height = 0;
    // The meta size comes first because it spares opening the image. A missing tw or th counts as
    // 0.
    if (meta) {
        width = meta.attribute("tw").as_int(0);
        height = meta.attribute("th").as_int(0);
        _texture->init(NativeTextureHandle(0), width, height, TextureFormat::R8G8B8A8);
    } else if (readHeaderSize(_imagePath, width, height)) {
        _texture->init(NativeTextureHandle(0), width, height, TextureFormat::R8G8B8A8);
    } else {
        // The size is only known from the decoded pixels. The texture is made
        // through the load context, so that a loader thread leaves the GL
        // work to the main thread.
        file::ByteBuffer bytes;
        file::readFile(_imagePath, bytes, ReportError);
        intrusive_ptr<MemoryTexture> image(new MemoryTexture());
        image->initFromBuffer(bytes, true, TextureFormat::undefined);
        CreateTextureRequest request;
        request.source = image;
        request.target = _texture;
        LoadResourcesContext::current()->createTexture(request);
        // The size is taken from the decoded image, since the texture itself may be made later on
        // the main thread.
        width = image->getWidth();
        height = image->getHeight();
    }

    // For a width of 512, x 128 becomes 0.25. A size of 0 makes the fractions on that axis 0
    // instead of infinite.
    const float inverseW = width > 0 ? 1.0f / float(width) : 0.0f;
    const float inverseH = height > 0 ? 1.0f / float(height) : 0.0f;
    const pugi::xml_node element = context.cursor.getElement();

    spResAnim current;
    ResAnim::Frames frames;
    // Closes the current run and hands its animation to the resources. It does nothing before the
    // first sub-texture, and it must be called once more after the loop because no change of name
    // ends the last run.
    auto finish = [&]() {
        if (!current)
            return;
        const int count = static_cast<int>(frames.size());
        current->initFrames(frames, count, Vector2(1, 1), Vector2(1, 1));
        current->setParent(this);
        context.resources->add(current.get(), false);
        frames.clear();
        current = nullptr;
    };

    for (pugi::xml_node sub = root.first_child(); sub; sub = sub.next_sibling()) {
        if (sub.type() != pugi::node_element)
            continue;
        std::string name = sub.attribute("name").as_string();
        // The cut comes before the comparison below, so neighbours whose names differ only beyond
        // the limit fall into one animation.
        if (name.size() > kMaxSubTextureName)
            name.resize(kMaxSubTextureName);
        const int x = sub.attribute("x").as_int(0);
        const int y = sub.attribute("y").as_int(0);
        const int w = sub.attribute("width").as_int(0);
        const int h = sub.attribute("height").as_int(0);
        const int frameX = sub.attribute("frameX").as_int(0);
        const int frameY = sub.attribute("frameY").as_int(0);
        // A sub-texture without frame attributes was not trimmed, so its frame is as large as
        // itself.
        const int frameWidth = sub.attribute("frameWidth").as_int(w);
        const int frameHeight = sub.attribute("frameHeight").as_int(h);

        // Only neighbours are grouped: the names a, a, b, a make three animations, two of them
        // called a.
        if (!current || current->getName() != name) {
            finish();
            current = new ResAnim(this);
            current->setElement(element);
            current->setName(name);
        }
        AnimationFrame frame;
        // The frame offsets are negated: frameX -3 and frameY -5 with a 20 x 10 piece and a 32 x
        // 32 frame put the piece at 3, 5 inside that frame.
        frame.init(current.get(), Diffuse(_texture, nullptr, true),
                   RectF(x * inverseW, y * inverseH, w * inverseW, h * inverseH),
                   RectF(-float(frameX), -float(frameY), float(w), float(h)),
                   Vector2(float(frameWidth), float(frameHeight)));
        frames.push_back(std::move(frame));
    }
    finish();
}

void ResStarlingAtlas::onLoad(LoadResourcesContext* context) {
    if (!_texture || !context->shouldLoad(_texture))
        return;
    ResAtlas::loadTexture(_imagePath, _texture, true, true, context);
    _texture->registerRestore(&ResStarlingAtlas::restoreTexture, this);
}

// The texture object is kept, so the frames that refer to it show the image again after the next
// load.
void ResStarlingAtlas::onUnload() {
    if (_texture)
        _texture->release();
}

void ResStarlingAtlas::restoreTexture(Restorable*, void* atlasPointer) {
    auto* atlas = static_cast<ResStarlingAtlas*>(atlasPointer);
    if (!atlas || !atlas->_texture)
        return;
    ResAtlas::loadTexture(atlas->_imagePath, atlas->_texture, true, true, LoadResourcesContext::restoreContext());
    // Registered anew after the reload, so that a later loss is handled too.
    atlas->_texture->registerRestore(&ResStarlingAtlas::restoreTexture, atlas);
}

intrusive_ptr<Resource> createStarlingResource(ResourceBuildContext& context) {
    intrusive_ptr<ResStarlingAtlas> atlas(new ResStarlingAtlas());
    // The name is built from the XML path, not from an id or the atlas file: "res.xml" gives
    // "!atlas:res.xml".
    atlas->setName("!atlas:" + context.xmlPath);
    atlas->init(context);
    atlas->setElement(context.cursor.getElement());
    return atlas;
}

}  // namespace engine
