/*
 * Shows the created textures as a sliding grid of labelled previews under a header with their
 * count and estimated memory. The TexturesInspector constructor does the work: it takes one
 * snapshot of the texture list, makes a TextureLine for each entry, adds up estimatedBytes and
 * sizes the content for the sliding view. The list is not read again, so textures created later
 * appear only in a new inspector.
 */
#include "engine/debug/textures_inspector.h"

#include <algorithm>

#include "engine/core/path.h"
#include "engine/res/res_anim.h"
#include "engine/res/resources.h"
#include "engine/res/system_resources.h"
#include "engine/scene/actor_tweens.h"
#include "engine/scene/actors/color_rect_sprite.h"
#include "engine/scene/actors/sliding_actor.h"
#include "engine/scene/serialize_text.h"
#include "engine/scene/text/text_field.h"

namespace engine {

const Vector2 TextureLine::cellSize(256, 256);

// Keeps the proportions and enlarges small textures too: 512 x 128 in a 256 x 256 box gives scale
// min(0.5, 2) and so 256 x 64, while 64 x 64 grows to 256 x 256. Sides below 1 count as 1, so an
// empty size does not divide by zero.
Vector2 TextureLine::fitInBox(const Vector2& box, const Vector2& size) {
    const float w = std::max(size.x, 1.0f);
    const float h = std::max(size.y, 1.0f);
    const float scale = std::min(box.x / w, box.y / h);
    return Vector2(w * scale, h * scale);
}

TextureLine::TextureLine(const spNativeTexture& texture) {
    setVerticalMode(TILING_FULL);
    setHorizontalMode(TILING_FULL);
    if (Resources* system = system_resources::get())
        setResAnim(system->getResAnim("checker"));
    const Vector2 fitted =
        fitInBox(cellSize, texture ? Vector2(float(texture->getWidth()), float(texture->getHeight())) : Vector2());
    setSize(fitted);

    spSprite picture(new Sprite());
    picture->setBlendMode(blend_disabled);
    AnimationFrame frame;
    frame.init(nullptr, Diffuse(texture), RectF(0, 0, 1, 1), RectF(0, 0, fitted.x, fitted.y), fitted);
    picture->setAnimFrame(frame);
    picture->setTouchEnabled(false);
    addChild(picture);

    spColorRectSprite labelBack(new ColorRectSprite());
    labelBack->setColor(Color(255, 255, 255, 255));
    labelBack->setTouchEnabled(false);
    addChild(labelBack);
    intrusive_ptr<TweenColor> pulse(new TweenColor(Color(255, 255, 255, 0)));
    pulse->init(4000, -1, true, 0, Tween::ease_linear);
    labelBack->addTween(pulse);

    char label[255];
    const std::string name = texture ? path::normalizeToString(texture->getName()) : std::string();
    printfToBuffer(label, "%s\n<div c=\"FF0000\">%s</div>-<div c=\"0000ff\">%dx%d</div>\nid: %d", name.c_str(),
                   texture ? textureFormatToString(texture->getFormat()) : "undefined",
                   texture ? texture->getWidth() : 0, texture ? texture->getHeight() : 0,
                   texture ? texture->getObjectID() : 0);
    spTextField text(new TextField());
    text->setColor(Color(0, 0, 0, 255));
    text->setWidth(cellSize.x);
    text->setAlign(TextStyle::VALIGN_TOP, TextStyle::HALIGN_LEFT);
    text->setMultiline(true);
    text->setBreakLongWords(true);
    text->setTouchEnabled(false);
    text->setHtmlText(label);
    labelBack->addChild(text);

    // Measured only after the text and its width are set. The label is then centred vertically: in
    // a 256-high cell a 56-high label starts at 100.
    const Rect& rect = text->getTextRect();
    labelBack->setSize(float(rect.w + 2), float(rect.h + 2));
    labelBack->setY(0.5f * (getHeight() - labelBack->getHeight()));
}

// Works from size and format alone, without mip levels. PVRTC_4RGBA and ETC1 take 4 bits a pixel,
// so 1024 x 1024 is 524288 bytes; other compressed formats are counted as one byte a pixel.
// Widening before the product keeps large sizes from overflowing int.
int64_t TexturesInspector::estimatedBytes(const NativeTexture& texture) {
    const int64_t pixels = int64_t(texture.getWidth()) * texture.getHeight();
    const TextureFormat format = texture.getFormat();
    if (!isCompressedFormat(format))
        return pixels * getBytesPerPixel(format);
    if (format == TextureFormat::PVRTC_4RGBA || format == TextureFormat::ETC1)
        return pixels / 2;
    return pixels;
}

std::string TexturesInspector::headerText(int textures, int64_t bytes) {
    char header[255];
    printfToBuffer(header, "created textures: %d, vram: %lld kb", textures, static_cast<long long>(bytes / 1024));
    return header;
}

TexturesInspector::TexturesInspector(const Vector2& size) {
    setSize(size);
    intrusive_ptr<SlidingActor> view(new SlidingActor());
    view->setSize(size);
    addChild(view);

    const std::vector<spNativeTexture> textures = NativeTexture::getCreatedTextures();

    spTextField header(new TextField());
    header->setColor(Color(255, 255, 255, 255));
    header->setPosition(1, 1);
    header->setSize(3 * TextureLine::cellSize.x, 30);
    header->setAlign(TextStyle::VALIGN_TOP, TextStyle::HALIGN_LEFT);
    header->setMultiline(true);
    header->setTouchEnabled(false);
    view->addChild(header);

    spActor content(new Actor());
    content->setX(2);
    const int cols = std::max(1, int(size.x / TextureLine::cellSize.x));
    const float cellW = kGap + TextureLine::cellSize.x;
    const float cellH = kGap + TextureLine::cellSize.y;

    int64_t bytes = 0;
    // This first text with 0 kb only serves to measure the header: `top` is needed to place the
    // lines, but the total is known after the loop.
    header->setText(headerText(int(textures.size()), 0));
    const Rect& headerRect = header->getTextRect();
    const float top = float(headerRect.y + headerRect.h + 5);
    int i = 0;
    for (auto it = textures.rbegin(); it != textures.rend(); ++it, ++i) {
        intrusive_ptr<TextureLine> line(new TextureLine(*it));
        line->setPosition(cellW * float(i % cols), float(i / cols) * cellH + top);
        content->addChild(line);
        // Textures without a handle are listed and counted but add no memory.
        if ((*it)->getHandle() != 0)
            bytes += estimatedBytes(**it);
    }
    header->setText(headerText(int(textures.size()), bytes));

    const int count = int(textures.size());
    // With fewer textures than columns the grid is only as wide as they are. Rows round up: 7
    // textures in 3 columns give (7 + 2) / 3 = 3. Without textures `m` is 0 and must not reach
    // that division.
    const int m = std::min(cols, count);
    // Without textures the content is as high as the header and its gap.
    const Vector2 contentSize =
        m > 0 ? Vector2(cellW * float(m), float((count + m - 1) / m) * cellH + top) : Vector2(0, top);
    content->setSize(contentSize);
    if (count > 0) {
        // DeveloperMenu::setup reads this width, so the panel closes around the grid.
        setWidth(contentSize.x);
        view->setWidth(contentSize.x);
    }
    view->setContent(content);
}

}  // namespace engine
