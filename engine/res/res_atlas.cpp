/*
 * Declares an atlas's textures, loads them from their files, restores them and releases them, and
 * chooses which kind of atlas an element becomes. Each record in _textures pairs texture objects
 * with their paths. The objects exist, sized but without pixels, before any loading, so frames can
 * refer to them early. onLoad, and restoreTexture later on, fill the same objects through
 * loadTexture, which goes to the hook or to loadTextureFile. Unloading keeps the records, so a
 * later load can use them again.
 */
#include "engine/res/res_atlas.h"

#include "engine/fs/file.h"
#include "engine/render/memory_texture.h"
#include "engine/res/load_context.h"
#include "engine/res/res_anim.h"
#include "engine/res/res_atlas_generic.h"
#include "engine/res/res_atlas_prebuilt.h"
#include "engine/res/resources.h"

namespace engine {

namespace {

// One hook for the whole process, shared by all atlases; null selects loadTextureFile.
ResAtlas::TextureLoadHook textureLoadHook = nullptr;

}  // namespace

ResAtlas::ResAtlas() = default;

// Releases explicitly, because dropping the records' pointers would leave a texture alive while
// someone else still holds it.
ResAtlas::~ResAtlas() {
    for (AtlasTexture& record : _textures) {
        if (record.base)
            record.base->release();
        if (record.alpha)
            record.alpha->release();
    }
}

void ResAtlas::readTextureFlags(pugi::xml_node atlasElement) {
    _linearFilter = atlasElement.attribute("linearFilter").as_bool(true);
    _clampToEdge = atlasElement.attribute("clamp2edge").as_bool(true);
}

void ResAtlas::addAtlasTexture(TextureFormat format, const std::string& basePath, const std::string& alphaPath,
                               int width, int height) {
    AtlasTexture record;
    record.base = newNativeTexture();
    record.base->setName(basePath);
    // Handle 0 with the real size lets frame rectangles be computed from getWidth and getHeight
    // before anything is loaded. The format set here is also the one loadTextureFile later decodes
    // to.
    record.base->init(NativeTextureHandle(0), width, height, format);
    record.basePath = basePath;
    if (!alphaPath.empty()) {
        record.alpha = newNativeTexture();
        record.alpha->setName(alphaPath);
        record.alpha->init(NativeTextureHandle(0), width, height, format);
        record.alphaPath = alphaPath;
    }
    _textures.push_back(std::move(record));
}

void ResAtlas::setTextureLoadHook(TextureLoadHook hook) { textureLoadHook = hook; }

void ResAtlas::loadTexture(const std::string& path, const spNativeTexture& texture, bool linearFilter,
                           bool clampToEdge, LoadResourcesContext* context) {
    if (textureLoadHook) {
        textureLoadHook(path, texture, linearFilter, clampToEdge, context);
        return;
    }
    loadTextureFile(path, texture, linearFilter, clampToEdge, context);
}

void ResAtlas::loadTextureFile(const std::string& path, const spNativeTexture& texture, bool linearFilter,
                               bool clampToEdge, LoadResourcesContext* context) {
    if (!texture)
        return;
    // Callers may pass null to use the current context; onLoad, in contrast, uses its context
    // directly and needs a real one.
    if (!context)
        context = LoadResourcesContext::current();
    file::ByteBuffer bytes;
    file::readFile(path, bytes, ReportError);
    intrusive_ptr<MemoryTexture> image(new MemoryTexture());
    image->initFromBuffer(bytes, true, texture->getFormat());
    CreateTextureRequest request;
    request.source = image;
    request.target = texture;
    request.linearFilter = linearFilter;
    request.clampToEdge = clampToEdge;
    context->createTexture(request);
}

void ResAtlas::registerRestoreOn(const spNativeTexture& texture) {
    // The callback receives the atlas as a plain pointer, so the registration does not keep the
    // atlas alive.
    texture->registerRestore(&ResAtlas::restoreTexture, this);
}

void ResAtlas::restoreTexture(Restorable* restorable, void* atlasPointer) {
    auto* atlas = static_cast<ResAtlas*>(atlasPointer);
    auto* texture = static_cast<NativeTexture*>(restorable->getRestorableObject());
    if (!atlas || !texture)
        return;
    // Finds the record by texture identity. The texture was checked for null above, so a record
    // without alpha cannot match through its null pointer. If no record matches, nothing is
    // loaded.
    for (AtlasTexture& record : atlas->_textures) {
        const bool isBase = record.base.get() == texture;
        if (!isBase && record.alpha.get() != texture)
            continue;
        const spNativeTexture& target = isBase ? record.base : record.alpha;
        loadTexture(isBase ? record.basePath : record.alphaPath, target, atlas->_linearFilter, atlas->_clampToEdge,
                    LoadResourcesContext::restoreContext());
        atlas->registerRestoreOn(target);
        return;
    }
}

void ResAtlas::onLoad(LoadResourcesContext* context) {
    for (AtlasTexture& record : _textures) {
        // Only the base texture is asked about; the alpha texture follows that decision, so the
        // two are loaded or skipped together.
        if (!context->shouldLoad(record.base))
            continue;
        loadTexture(record.basePath, record.base, _linearFilter, _clampToEdge, context);
        registerRestoreOn(record.base);
        if (record.alpha) {
            loadTexture(record.alphaPath, record.alpha, _linearFilter, _clampToEdge, context);
            registerRestoreOn(record.alpha);
        }
    }
}

void ResAtlas::onUnload() {
    for (AtlasTexture& record : _textures) {
        if (record.base)
            record.base->release();
        if (record.alpha)
            record.alpha->release();
    }
}

ResAnim* ResAtlas::createEmptyAnim(ResAtlas* atlas, const ResourceXmlCursor& cursor, ResourceBuildContext& context) {
    spResAnim anim(new ResAnim(atlas));
    anim->setScaleFactor(Vector2(cursor.getScaleFactor(), cursor.getScaleFactor()));
    anim->initFromElement(std::string(), cursor.getElement());
    anim->setParent(atlas);
    // The local counted pointer ends with this function, so the returned plain pointer relies on
    // the collection holding the animation.
    context.resources->add(anim.get(), false);
    return anim.get();
}

intrusive_ptr<Resource> createAtlasResource(ResourceBuildContext& context) {
    // Applied before either kind of atlas walks its images with this cursor. Both register their
    // animations while being built, so these enter the collection before the atlas itself does.
    context.cursor.applyAttributes(context.cursor.getElement());
    spResAtlas atlas;
    if (context.cursor.getMeta()) {
        atlas = new ResAtlasPrebuilt(context);
    } else {
        intrusive_ptr<ResAtlasGeneric> generic(new ResAtlasGeneric());
        generic->buildAtlases(context);
        atlas = generic;
    }
    const pugi::xml_node element = context.cursor.getElement();
    atlas->setName(makeResourceName(element, std::string(), "!atlas:" + context.xmlPath));
    context.resources->add(atlas.get(), false);
    atlas->setElement(element);
    return atlas;
}

}  // namespace engine
