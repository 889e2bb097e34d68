/*
 * Builds, feeds and draws the statistics panel. The single instance is held by the static
 * `overlay`: show() creates and attaches it, hide() only detaches it, release() gives it up. While
 * attached it listens on `_listenStage` for pointer moves and, with touch inspection on, for
 * touches. A render() counts the frame, ends the pending batch, rebuilds the text, fits and pins
 * the panel, then lets `_overlay` draw it. Trace lines arrive through `_trace`, whose address the
 * constructor registers with the system resources and the destructor withdraws.
 */
#include "engine/debug/debug_actor.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "engine/core/core_state.h"
#include "engine/core/engine_time.h"
#include "engine/core/log.h"
#include "engine/debug/developer_menu.h"
#include "engine/debug/textures_inspector.h"
#include "engine/debug/tree_inspector.h"
#include "engine/render/std_renderer.h"
#include "engine/render/video_driver.h"
#include "engine/res/res_font.h"
#include "engine/res/resources.h"
#include "engine/res/system_resources.h"
#include "engine/scene/actor_tweens.h"
#include "engine/scene/actors/button.h"
#include "engine/scene/actors/color_rect_sprite.h"
#include "engine/scene/draw/std_material.h"
#include "engine/scene/stage.h"
#include "engine/scene/text/text_field.h"
#include "engine/scene/touch_event.h"
#include "engine/scene/tween.h"

namespace engine {

spDebugActor DebugActor::overlay;
int DebugActor::fpsFigure = 0;

namespace {

constexpr float kWidth = 230;
constexpr float kHeight = 45;

// Pads to two characters, so the line keeps its width while a value moves between one and two
// digits: 7 gives " 7", 12 gives "12", and 123 takes three.
std::string figure(int value) {
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%2d", value);
    return buffer;
}

// printf into a string of any length; a format that cannot be applied is
// an error of the caller.
std::string formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string formatted(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // Measuring uses up `args`, so the second pass, which writes the text, needs a copy taken
    // beforehand; both lists are ended on the error path too.
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (length < 0) {
        va_end(again);
        throw std::runtime_error("Error during formatting.");
    }
    std::vector<char> buffer(size_t(length) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, again);
    va_end(again);
    return std::string(buffer.data(), size_t(length));
}

int drawsThisFrame() {
    int draws = 0;
    for (int32_t count : IVideoDriver::_stats.elements)
        draws += count;
    return draws;
}

}  // namespace

void DebugActor::initialize() { system_resources::initialize(); }

void DebugActor::show() {
    initialize();
    // The constructor stores the new actor in `overlay`, and that reference keeps it alive; the
    // pointer from `new` needs no other holder.
    if (!overlay)
        new DebugActor();
    if (const spStage& stage = Stage::instance())
        stage->addChild(overlay);
}

void DebugActor::hide() {
    if (overlay)
        overlay->detachFromParent();
}

void DebugActor::release() {
    if (overlay) {
        // The actor goes before the system resources: its destructor still calls into them, and
        // its buttons and text use their images and font.
        overlay->detachFromParent();
        overlay = nullptr;
    }
    system_resources::release();
}

// Formats here, cutting the line at 1023 characters, and passes the result on as an argument of
// "%s", so that a percent sign in the finished text is not read as a format again.
void DebugActor::addTrace(const char* format, ...) {
    char buffer[1024] = {};
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    system_resources::addTrace("%s", buffer);
}

DebugActor::DebugActor() {
    initialize();
    setName("debug_actor");
    _fpsTime = getTimeMS();
    setPriority(30000);
    setTouchEnabled(false);

    Resources* system = system_resources::get();
    TextStyle style;
    if (system)
        style.font = system->getResFont("mono", ReportWarning);
    style.hAlign = TextStyle::HALIGN_LEFT;
    style.vAlign = TextStyle::VALIGN_TOP;
    style.multiline = true;
    style.color = Color(0, 0, 0, 255);

    setSize(kWidth, kHeight);

    _background = new ColorRectSprite();
    _background->setColor(Color(255, 255, 255, 180));
    _background->setSize(getSize());
    _background->setTouchEnabled(false);
    addChild(_background);

    // `x` is the right edge of the free space, and addToolButton moves it left by the button's
    // width. With 30-unit buttons "tree" would land at 200 and "finger" at 170.
    float x = getWidth();
    addToolButton("tree", "tree", x);
    addToolButton("finger", "finger", x);

    _text = new TextField();
    addChild(_text);
    _text->setPosition(2, 7);
    // The text spans the panel and is added after the buttons, so it must let touches through to
    // them.
    _text->setTouchEnabled(false);
    _text->setStyle(style);
    _text->setColor(Color(0, 0, 0, 255));
    _text->setWidth(getWidth());
    _text->setText("debug text");

    system_resources::setTraceTarget(&_trace);
    overlay = this;
}

DebugActor::~DebugActor() {
    // The stage would otherwise keep callbacks to a dead object; the trace target below is
    // withdrawn for the same reason, as it points at a member.
    if (_listenStage)
        _listenStage->removeEventListeners(this);
    system_resources::setTraceTarget(nullptr);
}

void DebugActor::addToolButton(const char* resource, const char* name, float& x) {
    spButton button(new Button());
    Resources* system = system_resources::get();
    button->setResAnim(system ? system->getResAnim(resource) : nullptr);
    button->setY(1);
    button->setName(name);
    addChild(button);
    x -= button->getWidth();
    button->setX(x);
    button->addEventListener(TouchEvent::CLICK, EventCallback::member<&DebugActor::onToolButton>(this));
}

void DebugActor::onToolButton(Event* event) {
    auto* clicked = dynamic_cast<Actor*>(event->currentTarget.get());
    if (!clicked)
        return;
    if (clicked->isName("finger")) {
        setTouchInspection(!_touchInspection);
        return;
    }
    const bool tree = clicked->isName("tree");
    if (!tree && !clicked->isName("images"))
        return;
    Stage* stage = getStage() ? getStage() : Stage::instance().get();
    if (!stage)
        return;
    // Both inspectors sit in a DeveloperMenu of this name, so a click while either is open closes
    // it and opens nothing.
    if (Actor* open = stage->getChild("tree_inspector", Silent)) {
        open->detachFromParent();
        return;
    }
    spDeveloperMenu menu(new DeveloperMenu());
    // Just below the overlay, which covers the menu's top-left corner: the
    // overlay's buttons stay on top (a second click on "tree" closes the
    // menu), and the menu's close button lies under none of them.
    menu->setPriority(short(getPriority() - 1));
    const VectorT2<int> drawable = core::getDrawableSize();
    // The menu adds the title bar's height again, so the whole panel is as high as the drawable:
    // 720 gives 696 for the inspector plus 24.
    const Vector2 size(float(drawable.x), float(drawable.y) - DeveloperMenu::kTitleHeight);
    if (tree) {
        spTreeInspector inspector(new TreeInspector());
        inspector->setup(size, stage);
        menu->setup(size, "Tree Inspector", inspector, Color(230, 230, 230, 255));
    } else {
        spActor inspector(new TexturesInspector(size));
        menu->setup(size, "Textures Inspector", inspector, Color(60, 60, 60, 255));
    }
    // Undoes the stage's offset and scale, so the menu starts at the window's corner. With the
    // stage at x = 100 and scale 2 it goes to -50, and 100 + 2 * -50 = 0. A zero scale counts as
    // 1.
    const float scale = stage->getScaleX() != 0 ? stage->getScaleX() : 1.0f;
    menu->setScale(1 / scale);
    menu->setPosition(-stage->getX() / scale, -stage->getY() / scale);
    stage->addChild(menu);
}

// Off the stage no listener is registered; the flag is kept and onAdded2Stage registers it later.
// Removing the old listener first keeps repeated calls with true from registering it twice.
void DebugActor::setTouchInspection(bool on) {
    const EventCallback mark = EventCallback::member<&DebugActor::markTouchedActor>(this);
    if (_listenStage)
        _listenStage->removeEventListener(TouchEvent::TOUCH_DOWN, mark);
    _touchInspection = on;
    if (on && _listenStage)
        _listenStage->addEventListener(TouchEvent::TOUCH_DOWN, mark);
    if (Actor* finger = getChild("finger", Silent)) {
        finger->removeTweens(true);
        if (on) {
            intrusive_ptr<TweenAlpha> blink(new TweenAlpha(0));
            blink->init(300, 999999, true, 0, Tween::ease_linear);
            finger->addTween(blink);
        }
    }
}

void DebugActor::markTouchedActor(Event* event) {
    auto* touch = static_cast<TouchEvent*>(event);
    // The listener sits on the stage, so `currentTarget` would be the stage; `target` is the actor
    // that was hit.
    auto* target = dynamic_cast<Actor*>(event->target.get());
    if (!target)
        return;
    spColorRectSprite flash(new ColorRectSprite());
    flash->setTouchEnabled(false);
    const int blue = std::rand() % 255;
    const int green = std::rand() % 255;
    const int red = std::rand() % 255;
    flash->setColor(Color(uint8_t(red), uint8_t(green), uint8_t(blue), 0));
    flash->setSize(target->getSize());
    intrusive_ptr<TweenColor> tween(new TweenColor(Color(255, 255, 255, 200)));
    tween->init(700, 1, true, 0, Tween::ease_inCubic);
    tween->setDetachActor(true);
    flash->addTween(tween);
    target->addChild(flash);

    log::messageLine(formatted("touched actor '%s' local pos: (%.0f,%.0f), pos: (%.0f,%.0f)\n%s",
                               target->getName().c_str(), touch->localPosition.x, touch->localPosition.y,
                               touch->position.x, touch->position.y, target->dump().c_str()));
    for (Actor* parent = target->getParent(); parent; parent = parent->getParent())
        log::messageLine(formatted("parent: %s", parent->getName().c_str()));
}

void DebugActor::onAdded2Stage(Stage* stage) {
    Actor::onAdded2Stage(stage);
    _listenStage = stage;
    if (!stage)
        return;
    stage->addEventListener(TouchEvent::MOVE, EventCallback::member<&DebugActor::onStageMove>(this));
    // Touch inspection outlives a hide: back on the stage it listens again.
    if (_touchInspection)
        stage->addEventListener(TouchEvent::TOUCH_DOWN, EventCallback::member<&DebugActor::markTouchedActor>(this));
}

void DebugActor::onRemovedFromStage() {
    if (_listenStage)
        _listenStage->removeEventListeners(this);
    _listenStage = nullptr;
    Actor::onRemovedFromStage();
}

void DebugActor::onStageMove(Event* event) {
    auto* touch = static_cast<TouchEvent*>(event);
    const Vector2 local = global2local(touch->localPosition, _listenStage);
    setAlpha(isOn(local) ? 64 : 255);
}

// Averages over 51 calls rather than timing single frames: 51 frames in 850 ms give 51 * 1000 /
// 850 = 60. An interval of 0 ms keeps the old figure instead of dividing by zero.
void DebugActor::updateFps(int32_t now) {
    ++_frameCount;
    if (_frameCount <= 50)
        return;
    // Unsigned subtraction stays right when the millisecond clock wraps from the largest int32_t
    // to the smallest.
    const int32_t elapsed = int32_t(uint32_t(now) - uint32_t(_fpsTime));
    if (elapsed != 0)
        fpsFigure = int(float(_frameCount) * 1000.0f / float(elapsed));
    _frameCount = 0;
    _fpsTime = now;
}

void DebugActor::buildText(int draws) {
    // Into the text of the last frame, piece by piece: its room is kept, so
    // that a steady frame's overlay allocates nothing (each figure is short
    // enough to live inside its own string).
    Stage* stage = getStage();
    std::string& text = _shown;
    text.clear();
    text.append("fps=").append(std::to_string(fpsFigure)).append("\n");
    text.append("update=").append(figure(stage ? stage->getUpdateDuration() : 0)).append("ms ");
    text.append("render=").append(figure(IVideoDriver::_stats.duration)).append("ms ");
    text.append("textures=").append(figure(createdTexturesCount)).append(" ");
    text.append("tweens=").append(figure(Tween::getLiveCount())).append(" ");
    text.append("draws=").append(figure(draws));
    // A trace line is shown for one frame: it is cleared once copied, so a caller who wants it to
    // stay must post it again for the next.
    if (!_trace.empty()) {
        text.append("\n").append(_trace);
        _trace.clear();
    }
}

void DebugActor::place() {
    Stage* stage = getStage();
    if (!stage)
        return;
    setPosition(stage->parent2local(Vector2(0, 0)));
    const float scale = stage->getScaleX() != 0 ? stage->getScaleX() : 1.0f;
    setScale(1 / scale);
}

void DebugActor::render(const RenderState& parentState) {
    const int32_t now = getTimeMS();
    updateFps(now);

    // What the frame drew so far, its pending batch included.
    Material::setCurrent(nullptr);
    buildText(drawsThisFrame());
    _text->setText(_shown);
    // Measured after setText, since trace lines change the height: a text 30 high gives 30 + 7 + 3
    // = 40.
    setHeight(float(_text->getTextRect().h) + _text->getY() + 3);
    _background->setSize(getSize());
    place();

    if (!IVideoDriver::instance() || !getVisible())
        return;
    _overlay.draw(*this, parentState);

    IVideoDriver::_stats.start += getTimeMS() - now;
}

}  // namespace engine
