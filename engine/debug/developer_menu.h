#pragma once
// The window frame of the developer tools: a panel with a title bar that
// drags the whole panel, a title, a red cross that closes it and a body
// that holds one inspector. Named "tree_inspector", so that the statistics
// overlay finds an open panel on the stage. Its look comes from the system
// resources. Main thread only.
#include "engine/scene/actors/color_rect_sprite.h"
#include "engine/scene/actors/drag_handler.h"

namespace engine {

class Resources;

class DeveloperMenu : public ColorRectSprite {
public:
    // The panel's and the title bar's colour.
    static const Color panelColor;
    static constexpr float kTitleHeight = 24;

    DeveloperMenu();
    ~DeveloperMenu() override;

    // Builds the panel around `content` (which has its size already): as
    // wide as the content plus a 3-unit border on each side, size.y + 24
    // high, the body in `color`.
    void setup(const Vector2& size, const char* title, const spActor& content, const Color& color);
    // Takes the panel off its parent (the close button's click).
    void close(Event* event = nullptr);

    ColorRectSprite* getBody() const { return _body.get(); }
    DragHandler& getDragHandler() { return _drag; }

private:
    Resources* _resources;
    spColorRectSprite _body;
    DragHandler _drag;
};

using spDeveloperMenu = intrusive_ptr<DeveloperMenu>;

}  // namespace engine
