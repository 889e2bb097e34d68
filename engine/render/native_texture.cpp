#include "engine/render/native_texture.h"

#include "engine/core/log.h"

namespace engine {

int createdTexturesCount = 0;

std::vector<intrusive_ptr<NativeTexture>> NativeTexture::getCreatedTextures() {
    std::vector<intrusive_ptr<NativeTexture>> result;
    for (ObjectBase* object : ObjectBase::trackedObjects()) {
        auto* texture = dynamic_cast<NativeTexture*>(object);
        if (texture && texture->getHandle() != 0)
            result.emplace_back(texture);
    }
    return result;
}

void NativeTexture::dumpCreatedTextures() {
    const std::vector<intrusive_ptr<NativeTexture>> textures = getCreatedTextures();
    log::messageLine("created native textures dump:");
    int index = 0;
    for (const auto& texture : textures) {
        log::message("%d)", index++);
        ObjectBase::dump(texture.get());
    }
    log::messageLine("----");
}

}  // namespace engine
