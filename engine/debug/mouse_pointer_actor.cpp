/*
 * Turns the built-in arrow into a one-frame animation at construction and shows it through a child
 * sprite. Each render that passes the focus and loading checks moves the actor to the mouse. This
 * happens right before `_overlay` draws it, not in an update, so the arrow uses the newest mouse
 * state SDL holds.
 */
#include "engine/debug/mouse_pointer_actor.h"

#include <SDL2/SDL.h>

#include "engine/debug/pointer_arrow.h"
#include "engine/platform/core.h"
#include "engine/render/memory_texture.h"
#include "engine/scene/stage.h"

namespace engine {
namespace {

intrusive_ptr<MemoryTexture> arrowImage() {
    intrusive_ptr<MemoryTexture> image(new MemoryTexture());
    image->init(kArrowSize, kArrowSize, TextureFormat::R8G8B8A8);
    // The loop skips transparent pixels, so they must be zero beforehand.
    image->fillZero();
    const ImageData pixels = image->lock();
    for (int y = 0; y < kArrowSize; ++y)
        for (int x = 0; x < kArrowSize; ++x) {
            const ArrowPixel kind = arrowPixel(x, y);
            if (kind == ArrowPixel::Transparent)
                continue;
            const uint8_t level = kind == ArrowPixel::White ? 255 : 0;
            uint8_t* p = pixels.getPixelPtr(x, y);
            p[0] = p[1] = p[2] = level;
            p[3] = 255;
        }
    return image;
}

}  // namespace

MousePointerActor::MousePointerActor(LoadingProbe loading) : _loading(loading) {
    setPriority(kPriority);
    setTouchEnabled(false);
    setName("soft cursor actor");
    const intrusive_ptr<MemoryTexture> image = arrowImage();
    _pointerAnim = new ResAnim();
    _pointerAnim->init(image.get(), 1, 1, Vector2(1, 1));
    _pointerSprite = new Sprite();
    _pointerSprite->setAnimFrame(_pointerAnim.get(), 0, 0);
    _pointerSprite->setTouchEnabled(false);
    addChild(_pointerSprite);
}

MousePointerActor::~MousePointerActor() {
    _pointerSprite = nullptr;
    _pointerAnim = nullptr;
}

void MousePointerActor::destroy() {
    removeTweens(false);
    removeAllEventListeners();
    setLuaObject(nullptr);
    detachFromParent();
}

void MousePointerActor::render(const RenderState& parentState) {
    SDL_Window* window = platform::getWindow();
    // SDL reports the mouse relative to the window that has the focus, so the coordinates read
    // below fit the stage only when that window is the engine's.
    if (!window || SDL_GetMouseFocus() != window)
        return;
    if (_loading && _loading())
        return;

    int mouseX = 0;
    int mouseY = 0;
    SDL_GetMouseState(&mouseX, &mouseY);
    Vector2 stagePosition(0, 0);
    Vector2 stageScale(1, 1);
    if (const spStage& stage = Stage::instance()) {
        stagePosition = stage->getPosition();
        stageScale = stage->getScale();
    }
    // Inverts the stage's transform: mouse 300 with the stage at 100 and scale 2 gives 100, which
    // lands on 100 + 2 * 100 = 300 again.
    setPosition((static_cast<float>(mouseX) - stagePosition.x) / stageScale.x,
                (static_cast<float>(mouseY) - stagePosition.y) / stageScale.y);
    setScale(1 / stageScale.x, 1 / stageScale.y);

    _overlay.draw(*this, parentState);
}

}  // namespace engine
