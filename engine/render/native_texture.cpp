/*
 * Lists and logs the textures that currently hold a GL name, relying on the GLES implementation's
 * list.
 */
#include "engine/render/native_texture.h"

#include "engine/core/log.h"
#include "engine/render/native_texture_gles.h"

namespace engine {

int createdTexturesCount = 0;

std::vector<intrusive_ptr<NativeTexture>> NativeTexture::getCreatedTextures() { return liveGLTextures(); }

void NativeTexture::dumpCreatedTextures() {
    // The snapshot holds references, so the textures stay alive while they are being dumped.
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
