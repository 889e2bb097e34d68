// The developer menu's panel (dragged by its title bar, closed by its red
// cross) and the textures inspector's cells, layout and memory figures.
#include <gtest/gtest.h>

#include "debug_test_support.h"
#include "engine/debug/developer_menu.h"
#include "engine/debug/textures_inspector.h"
#include "engine/render/native_texture.h"
#include "engine/scene/actors/sliding_actor.h"

namespace {

using namespace engine;
using debug_test::advanceTime;
using debug_test::DeveloperToolsTest;

class Menus : public DeveloperToolsTest {};

TEST_F(Menus, TitleBarDragsThePanelAndTheCrossClosesIt) {
    spActor content(new Actor());
    content->setSize(200, 100);
    spDeveloperMenu menu(new DeveloperMenu());
    menu->setup(Vector2(200, 100), "Title", content, Color(230, 230, 230, 255));
    // The panel adds 6 to the width and 24 to the height it is set up with: 200 x 100 becomes 206
    // x 124.
    EXPECT_EQ(menu->getSize(), Vector2(206, 124));
    EXPECT_EQ(content->getParent(), menu->getBody());
    stage->addChild(menu);
    frame();

    // The press lands in the title bar, and the panel then moves by the pointer's travel: from
    // (100, 10) to (130, 50) is (30, 40), starting at (0, 0).
    touch(TouchEvent::TOUCH_DOWN, 100, 10);
    advanceTime(16);
    touch(TouchEvent::MOVE, 130, 50);
    advanceTime(16);
    touch(TouchEvent::TOUCH_UP, 130, 50);
    EXPECT_EQ(menu->getPosition(), Vector2(30, 40));
    EXPECT_EQ(content->getParent(), menu->getBody());

    // The cross is hit at (12, 12) inside the panel, so the click has to add the position the drag
    // left it at. Closing only detaches the panel; `menu` still holds it, which is why its parent
    // can be read afterwards.
    click(30 + 12, 40 + 12);
    EXPECT_EQ(menu->getParent(), nullptr);
}

TEST(TextureLineFit, CellsKeepTheAspect) {
    const Vector2 cell = TextureLine::cellSize;
    // The smaller of the two ratios scales both sides: 256 / 1024 = 0.25 gives 256 x 128. Small
    // textures are enlarged the same way, 16 x 64 by 4 to 64 x 256, and an empty size takes the
    // full cell.
    EXPECT_EQ(TextureLine::fitInBox(cell, Vector2(1024, 512)), Vector2(256, 128));
    EXPECT_EQ(TextureLine::fitInBox(cell, Vector2(16, 64)), Vector2(64, 256));
    EXPECT_EQ(TextureLine::fitInBox(cell, Vector2(0, 0)), Vector2(256, 256));
}

// A texture with only a size and a format.
class SizedTexture : public NativeTextureNull {
public:
    SizedTexture(int w, int h, TextureFormat format) : _w(w), _h(h), _format(format) {}
    int getWidth() const override { return _w; }
    int getHeight() const override { return _h; }
    TextureFormat getFormat() const override { return _format; }

private:
    int _w, _h;
    TextureFormat _format;
};

TEST(TexturesMemory, EstimateByFormat) {
    // 65536 pixels at 4 bytes are 262144 bytes, or 256 kb; ETC1 takes half a byte a pixel, so 32
    // kb.
    EXPECT_EQ(TexturesInspector::estimatedBytes(SizedTexture(256, 256, TextureFormat::R8G8B8A8)) / 1024, 256);
    EXPECT_EQ(TexturesInspector::estimatedBytes(SizedTexture(256, 256, TextureFormat::ETC1)) / 1024, 32);
    EXPECT_EQ(TexturesInspector::estimatedBytes(SizedTexture(256, 256, TextureFormat::PVRTC_2RGB)) / 1024, 64);
    // Kilobytes are rounded down: 308200 bytes are a little under 301 kb and show as 300.
    EXPECT_EQ(TexturesInspector::headerText(5, 300 * 1024 + 1000), "created textures: 5, vram: 300 kb");
}

TEST_F(Menus, TexturesInspectorShowsEveryLiveTextureNewestFirst) {
    // At least five textures alive, whatever else the process holds.
    std::vector<spNativeTexture> own;
    // Holding the textures in `own` keeps them alive through the test, so the second and fourth
    // cells looked up below exist.
    for (int i = 0; i < 5; ++i)
        own.push_back(scene->solid(4 + i, 4, Color(255, 0, 0)));
    // Taken before the inspector is built, as the list its cells are checked against. Its last
    // entry is the newest texture.
    const std::vector<spNativeTexture> live = NativeTexture::getCreatedTextures();
    intrusive_ptr<TexturesInspector> inspector(new TexturesInspector(Vector2(800, 400)));
    auto* view = dynamic_cast<SlidingActor*>(inspector->getFirstChild());
    ASSERT_NE(view, nullptr);
    Actor* content = view->getContent().get();
    ASSERT_EQ(content->getNumChildren(), int(live.size()));
    // Three columns in 800: the content is 3 cells wide.
    EXPECT_EQ(content->getWidth(), 3 * (256 + 5));
    EXPECT_EQ(inspector->getWidth(), content->getWidth());
    // Division rounding up, as a part-filled row takes full height: 5 textures give 7 / 3 = 2
    // rows, 7 give 9 / 3 = 3.
    const int rows = (int(live.size()) + 2) / 3;
    auto* first = static_cast<TextureLine*>(content->getFirstChild());
    const float top = first->getY();
    EXPECT_EQ(content->getHeight(), rows * 261 + top);
    // The newest texture is in the first cell, the next ones to its right.
    auto* picture = static_cast<Sprite*>(first->getFirstChild());
    EXPECT_EQ(picture->getAnimFrame().getBaseTexture(), live.back());
    auto* second = first->getNextSibling();
    EXPECT_EQ(second->getPosition(), Vector2(261, top));
    auto* fourth = second->getNextSibling()->getNextSibling();
    // With three columns the fourth cell starts the second row, one cell and its gap of 5 (261)
    // below the first.
    EXPECT_EQ(fourth->getPosition(), Vector2(0, top + 261));
}

}  // namespace
