#include "bundle/spine_texture_loader.h"

#include <memory>

#include "bundle/res_collector.h"
#include "engine/render/memory_texture.h"
#include "engine/render/native_texture.h"
#include "engine/res/load_context.h"

namespace bundle {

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
    const std::shared_ptr<CompiledResInfoItem> item = collector.findImage(path, pageOptions());
    pageNames.push_back(path);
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
    texture->addRef();
    page.setRendererObject(texture);
    page.width = texture->getWidth();
    page.height = texture->getHeight();
}

void SpineTextureLoader::unload(void* rendererObject) {
    if (rendererObject)
        static_cast<engine::NativeTexture*>(rendererObject)->releaseRef();
}

}  // namespace bundle
