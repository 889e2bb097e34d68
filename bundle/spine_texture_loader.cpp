/*
 * Turns an atlas page's path into an image item of the bundle and hands the page a raw texture
 * pointer with a counted reference. A load takes the first source at hand: the record's texture,
 * its decoded image, then the cache file. The texture stays in the item's record, so a later load
 * of the same page can skip reading and uploading. Each reference taken by a load is given back
 * through unload.
 */
#include "bundle/spine_texture_loader.h"

#include <memory>
#include <stdexcept>
#include <string_view>

#include "base/script_paths.h"
#include "bundle/res_collector.h"
#include "engine/render/memory_texture.h"
#include "engine/render/native_texture.h"
#include "engine/res/load_context.h"
#include "spine/spine_types.h"

namespace bundle {
namespace {

// The name a page is published under: its path with ".", ".." and empty
// segments folded, as script names are folded.
std::string pageItemName(const std::string& path) {
    // For example, "spine/./../ui//hero.png" becomes "ui/hero.png".
    try {
        return luaUnit::normalizeSegments(luaUnit::splitPath(std::string_view(path)));
    } catch (const std::logic_error&) {
        throw spine::ReadError("page '" + path + "' lies above the bundle's top folder");
    }
}

}  // namespace

SpineTextureLoader& SpineTextureLoader::instance() {
    static SpineTextureLoader loader;
    return loader;
}

const ResCollectorProp& SpineTextureLoader::pageOptions() {
    static const ResCollectorProp options{0, true, 1.0f, 0, true, 0};
    return options;
}

void SpineTextureLoader::load(spine::AtlasPage& page, const std::string& path) {
    ResCollector& collector = ResCollector::instance();
    const std::string name = pageItemName(path);
    std::shared_ptr<CompiledResInfoItem> item;
    try {
        item = collector.findImage(name, pageOptions());
    } catch (const std::logic_error&) {
        throw spine::ReadError("page '" + name + "' is not in the bundle");
    }
    // Recorded only once the lookup has succeeded, so a refused page is not listed; a page loaded
    // twice is listed twice.
    pageNames.push_back(name);
    if (!item->info) {
        item->kind = kResKindImage;
        item->info = std::make_shared<CachedFileInfoImage>();
    }
    auto* record = dynamic_cast<CachedFileInfoImage*>(item->info.get());
    if (!record)
        return;
    if (!record->texture) {
        if (!record->image) {
            std::vector<uint8_t> bytes;
            if (collector.readCachedFile(*item, bytes, engine::ReportError))
                record->takeData(bytes);
        }
        engine::spNativeTexture texture = engine::newNativeTexture();
        texture->setName(collector.getCacheFileName(*item));
        if (record->image)
            texture->init(record->image->lock(), false);
        record->texture = texture;
        // The pixels are on the GPU now.
        record->image = nullptr;
    }
    engine::NativeTexture* texture = record->texture.get();
    // The page keeps a bare pointer, which counts nothing itself; this reference keeps the texture
    // alive even if the record lets go of its own.
    texture->addRef();
    page.setRendererObject(texture);
    page.width = texture->getWidth();
    page.height = texture->getHeight();
}

// The cast is valid because load stored exactly a NativeTexture pointer; a null object, from a
// page without a texture, is ignored.
void SpineTextureLoader::unload(void* rendererObject) {
    if (rendererObject)
        static_cast<engine::NativeTexture*>(rendererObject)->releaseRef();
}

}  // namespace bundle
