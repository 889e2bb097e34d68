/*
 * Builds the outline recursively and keeps its geometry in step as nodes open and close.
 * TreeInspector::setup makes the root page, whose own setup makes a line and, inside the holder,
 * the pages of the children; sizes are measured with subtreeRect on the way back up. A click on an
 * expand box attaches or detaches a holder and calls relayout, which measures the open pages again
 * from the root and then updates the drag bounds. Pages point back to the inspector and to their
 * parent page without owning them, and the inspector keeps a plain pointer to the stage that
 * carries its wheel listeners.
 */
#include "engine/debug/tree_inspector.h"

#include <algorithm>

#include "engine/render/video_driver.h"
#include "engine/res/res_font.h"
#include "engine/res/resources.h"
#include "engine/res/system_resources.h"
#include "engine/scene/stage.h"
#include "engine/scene/text/text_field.h"
#include "engine/scene/touch_event.h"

namespace engine {

namespace {

constexpr float kIndent = 50;
constexpr float kWheelStep = 10;

// Matched by name, so an actor with one of these names disappears from the outline together with
// its whole subtree.
bool isDeveloperTool(const Actor& actor) { return actor.isName("tree_inspector") || actor.isName("debug_actor"); }

}  // namespace

// Starts from the actor's own rectangle and grows it by the visible children, so the result is
// never smaller than the actor's size. An actor of 100 x 20 with a 30 x 30 child at (-10, 15)
// gives position (-10, 0) and size 110 x 45. The visibility of the actor itself is not tested,
// just that of its descendants.
RectF subtreeRect(const Actor& actor) {
    float left = 0, top = 0, right = actor.getWidth(), bottom = actor.getHeight();
    for (Actor* child = actor.getFirstChild(); child; child = child->getNextSibling()) {
        if (!child->getVisible())
            continue;
        const RectF r = subtreeRect(*child);
        const float x = r.pos.x + child->getX(), y = r.pos.y + child->getY();
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x + r.size.x);
        bottom = std::max(bottom, y + r.size.y);
    }
    return RectF(left, top, right - left, bottom - top);
}

TreeInspectorLine::TreeInspectorLine() { setTouchEnabled(false); }

void TreeInspectorLine::setup(TreeInspectorPage* page, Actor* actor) {
    setSize(0, 0);
    setCull(true);
    _page = page;
    Resources* resources = page ? page->getInspector()->getResources() : nullptr;

    _preview = new TreeInspectorPreview(resources);
    _preview->capture(actor);
    _preview->setPosition(0, 0);
    addChild(_preview);

    spTextField text(new TextField());
    text->setTouchEnabled(false);
    text->setColor(Color(0, 0, 0, 255));
    TextStyle style;
    style.font = resources ? resources->getResFont("system") : nullptr;
    style.vAlign = TextStyle::VALIGN_TOP;
    style.multiline = true;
    text->setStyle(style);
    // The text is laid out at the minimum width with no height; the resulting text rectangle then
    // gives the real height, and a larger width if the text needs it.
    text->setSize(kTextWidth, 0);
    text->setHtmlText(actor ? actor->dump() : std::string());
    const Rect& rect = text->getTextRect();
    text->setSize(std::max(float(rect.w), kTextWidth), float(rect.h));
    // The preview is at most 50 units wide and starts at 0, so this leaves a gap of 5 beside it.
    text->setX(55);
    addChild(text);

    // The size has to be zero before measuring: subtreeRect includes the actor's own size, so an
    // old larger one would stay as a lower limit.
    setSize(0, 0);
    setSize(subtreeRect(*this).size);
}

// A null parent page marks the root, which gets no expand box in setup.
TreeInspectorPage::TreeInspectorPage(TreeInspector* inspector, TreeInspectorPage* parentPage)
    : _inspector(inspector), _parentPage(parentPage) {}

// Builds the subtree depth first: a child page is complete, with its size known, before it is
// stacked in the holder. A null actor gives a page with just a line.
void TreeInspectorPage::setup(Actor* actor) {
    setSize(0, 0);
    _line = new TreeInspectorLine();
    _line->setPosition(5, 5);
    _line->setup(this, actor);
    addChild(_line);
    const float y = _line->getHeight() + _line->getY() + 5;

    if (actor && actor->getFirstChild()) {
        Resources* resources = _inspector->getResources();
        if (_parentPage) {
            _box = new Button();
            _box->setResAnim(resources ? resources->getResAnim("checkbox") : nullptr);
            _box->setPosition(15, y);
            _box->addEventListener(TouchEvent::CLICK, EventCallback::member<&TreeInspectorPage::toggleChildren>(this));
            addChild(_box);
        }
        _holder = new Actor();
        _holder->setTouchEnabled(false);
        _holder->setPosition(-15, y);
        for (const spActor& child : actor->getChildrenSnapshot()) {
            if (isDeveloperTool(*child))
                continue;
            intrusive_ptr<TreeInspectorPage> page(new TreeInspectorPage(_inspector, this));
            page->setup(child.get());
            _holder->addChild(page);
        }
        // The pages of a hidden actor are built too, but their holder stays detached, so the node
        // starts closed. The box row follows the same condition (1 open, 0 closed), and
        // toggleChildren flips both together.
        if (actor->getVisible())
            addChild(_holder);
        if (_box)
            _box->setRow(actor->getVisible() ? 1 : 0);

        float stacked = 0;
        for (Actor* page = _holder->getFirstChild(); page; page = page->getNextSibling()) {
            page->setPosition(kIndent, stacked);
            stacked += page->getHeight() + 5;
        }
        _holder->setSize(0, 0);
        _holder->setSize(subtreeRect(*_holder).size);
    }
    setSize(0, 0);
    setSize(subtreeRect(*this).size + Vector2(5, 5));
}

// The holder is detached rather than destroyed; _holder keeps it alive, so the open or closed
// state of deeper pages survives closing this one.
void TreeInspectorPage::toggleChildren(Event*) {
    if (_box)
        _box->setRow(_box->getRow() == 1 ? 0 : 1);
    if (_holder) {
        if (_holder->getParent())
            _holder->detachFromParent();
        else
            addChild(_holder);
    }
    _inspector->relayout();
}

Vector2 TreeInspectorPage::layOut() {
    setSize(0, 0);
    setPosition(0, 0);
    // Hiding the holder makes subtreeRect skip it, so `own` covers the line and the box without
    // the children, whose extent is added below.
    if (_holder)
        _holder->setVisible(false);
    const RectF own = subtreeRect(*this);
    if (_holder)
        _holder->setVisible(true);
    Vector2 size(own.size.x + 5, own.size.y);
    if (isOpen()) {
        // Children stand 50 to the right: the page is at least as wide as
        // each open child page plus that indent.
        float total = 0;
        float width = size.x;
        for (Actor* child = _holder->getFirstChild(); child; child = child->getNextSibling()) {
            auto* page = static_cast<TreeInspectorPage*>(child);
            const Vector2 childSize = page->layOut();
            page->setY(total);
            total += childSize.y;
            width = std::max(width, childSize.x + kIndent);
        }
        size = Vector2(width, size.y + total);
    }
    setSize(size);
    // This applies to the root page too, which is why relayout saves its position and puts it
    // back.
    setX(kIndent);
    return size;
}

// The system resources are initialized before they are fetched, and both happen here because the
// lines and pages ask for them during setup. The name is one that isDeveloperTool recognizes,
// which keeps an inspector placed under the inspected root out of the outline.
TreeInspector::TreeInspector() {
    setName("tree_inspector");
    system_resources::initialize();
    _resources = system_resources::get();
    setPriority(999);
}

// Covers destruction while still registered; a listener left on the stage would call into a
// destroyed object.
TreeInspector::~TreeInspector() {
    if (_wheelStage)
        _wheelStage->removeEventListeners(this);
}

void TreeInspector::setup(const Vector2& size, const spActor& root) {
    setSize(size);
    _rootPage = new TreeInspectorPage(this, nullptr);
    _rootPage->setup(root.get());
    _rootPage->setY(5);
    setWidth(_rootPage->getWidth());
    _view = new SlidingActor();
    _view->setSize(size);
    _view->setContent(_rootPage);
    addChild(_view);
    relayout();
}

// layOut moves the root page, so the scroll position is saved around it. The 24 extra units leave
// room below the last line, and the drag bounds are updated last because they depend on the new
// size.
void TreeInspector::relayout() {
    if (!_rootPage)
        return;
    const Vector2 position = _rootPage->getPosition();
    const Vector2 size = _rootPage->layOut();
    _rootPage->setPosition(position);
    _rootPage->setSize(size + Vector2(0, 24));
    if (_view)
        _view->updateDragBounds();
}

void TreeInspector::onWheel(Event* event) {
    if (!_rootPage)
        return;
    // Wheel down moves the page up, which brings lower lines into view.
    const float step = event->type == TouchEvent::WHEEL_DOWN ? -kWheelStep : kWheelStep;
    _rootPage->setY(_rootPage->getY() + step);
}

// The listeners sit on the stage itself, and the stage is remembered so that the same one can be
// cleaned up later.
void TreeInspector::onAdded2Stage(Stage* stage) {
    ClipRectActor::onAdded2Stage(stage);
    if (!stage)
        return;
    _wheelStage = stage;
    stage->addEventListener(TouchEvent::WHEEL_DOWN, EventCallback::member<&TreeInspector::onWheel>(this));
    stage->addEventListener(TouchEvent::WHEEL_UP, EventCallback::member<&TreeInspector::onWheel>(this));
}

void TreeInspector::onRemovedFromStage() {
    if (_wheelStage)
        _wheelStage->removeEventListeners(this);
    _wheelStage = nullptr;
    ClipRectActor::onRemovedFromStage();
}

void TreeInspector::render(const RenderState& parentState) {
    IVideoDriver* driver = IVideoDriver::instance();
    if (!driver) {
        ClipRectActor::render(parentState);
        return;
    }
    // Drops the scissor set so far and replaces the parent's clip with the whole viewport, so an
    // ancestor's clip does not cut the inspector. `clip` is a local that the state points to,
    // valid just for the render call below.
    driver->setScissorRect(nullptr);
    Rect viewport;
    driver->getViewport(viewport);
    const RectF clip(float(viewport.x), float(viewport.y), float(viewport.w), float(viewport.h));
    RenderState state = parentState;
    state.clip = &clip;
    ClipRectActor::render(state);
}

}  // namespace engine
