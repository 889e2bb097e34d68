/*
 * Owns the single TextureMaker and publishes its pointer, which is null when creation failed.
 */
#include "engine/render/texture_maker_service.h"

namespace engine {

namespace {

std::unique_ptr<TextureMaker>& maker() {
    static std::unique_ptr<TextureMaker> one;
    return one;
}

}  // namespace

void TextureMakerService::start(const Setup&) {
    maker() = TextureMaker::create();
    TextureMaker::setInstance(maker().get());
}

void TextureMakerService::frameUpdate() {
    if (maker())
        maker()->collect();
}

void TextureMakerService::release() {
    // Withdrawn before destruction, so a TextureOrder given up later finds null, not a dangling
    // pointer.
    TextureMaker::setInstance(nullptr);
    maker().reset();
}

}  // namespace engine
