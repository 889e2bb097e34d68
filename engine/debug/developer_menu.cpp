/*
 * Assembles the panel frame in setup(): a bar, a body below it, and a close button and caption on
 * the bar, with the given content put into the body. Dragging is handed to `_drag`, which watches
 * the bar and moves this panel. Call setup() once per panel, since it adds new children without
 * removing earlier ones.
 */
#include "engine/debug/developer_menu.h"

#include "engine/res/res_font.h"
#include "engine/res/resources.h"
#include "engine/res/system_resources.h"
#include "engine/scene/actors/button.h"
#include "engine/scene/text/text_field.h"
#include "engine/scene/touch_event.h"

namespace engine {

const Color DeveloperMenu::panelColor(64, 128, 128, 255);

DeveloperMenu::DeveloperMenu() {
    setName("tree_inspector");
    setColor(panelColor);
    system_resources::initialize();
    _resources = system_resources::get();
    setPriority(999);
}

DeveloperMenu::~DeveloperMenu() { _drag.destroy(); }

void DeveloperMenu::setup(const Vector2& size, const char* title, const spActor& content, const Color& color) {
    const float width = (content ? content->getWidth() : 0) + 6;
    const float height = size.y + kTitleHeight;
    setSize(width, height);

    spColorRectSprite bar(new ColorRectSprite());
    bar->setColor(panelColor);
    bar->setSize(width, kTitleHeight);
    bar->setPriority(100);
    addChild(bar);
    _drag.init(bar.get());
    _drag.setDragClient(this);

    _body = new ColorRectSprite();
    _body->setColor(color);
    _body->setSize(width - 6, height);
    _body->setPosition(3, kTitleHeight);
    addChild(_body);

    spButton closeButton(new Button());
    closeButton->setResAnim(_resources ? _resources->getResAnim("remove") : nullptr);
    // The centre of a 24-unit square at the bar's left end, as the anchor is the button's middle.
    closeButton->setPosition(12, 12);
    closeButton->setAnchor(0.5f, 0.5f);
    closeButton->addEventListener(TouchEvent::CLICK, EventCallback::member<&DeveloperMenu::close>(this));
    bar->addChild(closeButton);

    spTextField caption(new TextField());
    TextStyle style;
    style.font = _resources ? _resources->getResFont("system") : nullptr;
    style.hAlign = TextStyle::HALIGN_MIDDLE;
    style.vAlign = TextStyle::VALIGN_MIDDLE;
    caption->setStyle(style);
    caption->setText(title ? title : "");
    caption->setSize(bar->getSize());
    // The caption covers the whole bar, so it must let clicks reach the close button and drags
    // reach the bar.
    caption->setTouchEnabled(false);
    bar->addChild(caption);

    if (content) {
        content->setPosition(0, 0);
        _body->addChild(content);
    }
}

void DeveloperMenu::close(Event*) {
    // Leaving the parent may drop the last reference; this one keeps the object alive until the
    // method returns.
    intrusive_ptr<DeveloperMenu> keep(this);
    detachFromParent();
}

}  // namespace engine
