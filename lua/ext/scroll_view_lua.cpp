/*
 * Binds three view classes to Lua, each extending the one before it, so a page view also answers
 * the list and scroll members. Their inits must run in the order scroll, list, page, because each
 * names the previous class as its parent. Constructors hold the new engine object in a counted
 * pointer and hand it to Lua through pushActor. Content is checked against the view's content
 * holder before it is set, and page handlers are attached through the dispatcher found in the page
 * view's init.
 */
#include "lua/ext/scroll_view_lua.h"

#include <stdexcept>

#include "engine/ext/page_view_actor.h"
#include "lua/events/event_dispatcher_lua.h"
#include "lua/kit/lua_kit.h"
#include "lua/scene/actor_lua.h"
#include "lua/world/lua_context.h"

namespace lua::ext {
namespace {

using engine::ListViewActor;
using engine::ListViewMagnetic;
using engine::PageViewActor;
using engine::ScrollViewActor;
using engine::ScrollViewDirection;

// Replaces the view's content and returns the view for chaining.
int setContent(lua_State* L) {
    auto* view = LuaIntf::CppObject::fetch<ScrollViewActor>(L, 1);
    // The counted reference keeps the new content alive until the call ends, whatever the view
    // detaches meanwhile.
    engine::intrusive_ptr<engine::Actor> content(lua::scene::actorArgument(L, 2));
    // The test is made against the content holder, not the view itself, and before anything
    // changes, so a refused actor leaves the present content in place.
    lua::scene::refuseAsChild(L, content.get(), view->getContentHolder(), "setContent");
    view->setContent(content.get());
    return lua::scene::returnSelf(L);
}

int getContent(lua_State* L) {
    lua::scene::pushActor(L, LuaIntf::CppObject::fetch<ScrollViewActor>(L, 1)->getContent());
    return 1;
}

// Gives x and y as two results, in the order setInnerContainerPosition takes them, so a script can
// pass the pair straight back.
int getInnerContainerPosition(lua_State* L) {
    const engine::Vector2 p = LuaIntf::CppObject::fetch<ScrollViewActor>(L, 1)->getInnerContainerPosition();
    lua_pushnumber(L, p.x);
    lua_pushnumber(L, p.y);
    return 2;
}

}  // namespace

// Directions cross as integers both ways. setDirection keeps the low 8 bits, so 257 acts as 1;
// scripts should pass the constants of the table made here.
void ScrollViewActorClass::init() {
    LuaIntf::Module oxy = LuaIntf::LuaBinding(state).beginModule("oxy");
    oxy.beginModule("ScrollViewDirection")
        .addConstant("HORIZONTAL", lua_Integer(ScrollViewDirection::HORIZONTAL))
        .addConstant("VERTICAL", lua_Integer(ScrollViewDirection::VERTICAL))
        .addConstant("BOTH", lua_Integer(ScrollViewDirection::BOTH))
        .addConstant("NONE", lua_Integer(ScrollViewDirection::NONE));
    oxy.beginExtendClass<ScrollViewActor, engine::ClipRectActor>("ScrollViewActor")
        .addConstructor([](lua_State* L) -> int {
            // The counted pointer owns the view until pushActor has given Lua its value; the local
            // reference then ends with the function.
            engine::spScrollViewActor view(new ScrollViewActor());
            lua::scene::pushActor(L, view.get());
            return 1;
        })
        .addFunction("setContent", &setContent)
        .addFunction("getContent", &getContent)
        .addChained("setDirection",
                    [](ScrollViewActor* v, lua_Integer d) { v->setDirection(ScrollViewDirection(uint8_t(d))); })
        .addFunction("getDirection", [](ScrollViewActor* v) { return lua_Integer(v->getDirection()); })
        .addChained("setInnerContainerPosition",
                    [](ScrollViewActor* v, float x, float y) { v->setInnerContainerPosition(engine::Vector2(x, y)); })
        .addFunction("getInnerContainerPosition", &getInnerContainerPosition)
        .addChained("setTouchTotalTimeThreshold",
                    [](ScrollViewActor* v, float seconds) { v->setTouchTotalTimeThreshold(seconds); })
        .addFunction("getTouchTotalTimeThreshold", [](ScrollViewActor* v) { return v->getTouchTotalTimeThreshold(); })
        .addChained("stopAutoScrolling", [](ScrollViewActor* v) { v->stopAutoScrolling(); })
        .endClass();
}

// Needs oxy.ScrollViewActor bound already. The magnetic type is cut to its low 8 bits like the
// scroll direction, and getMagneticType returns a number to compare with the ListViewMagnetic
// constants.
void ListViewActorClass::init() {
    LuaIntf::Module oxy = LuaIntf::LuaBinding(state).beginModule("oxy");
    oxy.beginModule("ListViewMagnetic")
        .addConstant("NONE", lua_Integer(ListViewMagnetic::NONE))
        .addConstant("CENTER", lua_Integer(ListViewMagnetic::CENTER))
        .addConstant("BOTH_END", lua_Integer(ListViewMagnetic::BOTH_END))
        .addConstant("LEFT", lua_Integer(ListViewMagnetic::LEFT))
        .addConstant("RIGHT", lua_Integer(ListViewMagnetic::RIGHT))
        .addConstant("TOP", lua_Integer(ListViewMagnetic::TOP))
        .addConstant("BOTTOM", lua_Integer(ListViewMagnetic::BOTTOM));
    oxy.beginExtendClass<ListViewActor, ScrollViewActor>("ListViewActor")
        .addConstructor([](lua_State* L) -> int {
            engine::spListViewActor view(new ListViewActor());
            lua::scene::pushActor(L, view.get());
            return 1;
        })
        .addChained("refresh", [](ListViewActor* v) { v->refresh(); })
        .addChained("setMagneticType",
                    [](ListViewActor* v, lua_Integer type) { v->setMagneticType(ListViewMagnetic(uint8_t(type))); })
        .addFunction("getMagneticType", [](ListViewActor* v) { return lua_Integer(v->getMagneticType()); })
        .endClass();
}

// Needs context set beforehand. A missing dispatcher does not stop the binding here, unlike in
// TweenClass: paging works without it, and only the three addOn members throw.
void PageViewActorClass::init() {
    _dispatcher = context->findClassAs<lua::events::OxyEventDispatcher>(lua::events::OxyEventDispatcher::className());
    // The closures below capture this local pointer, not the binding object.
    lua::events::OxyEventDispatcher* dispatcher = _dispatcher;
    // Fixes an event id while binding and returns the Lua function that attaches a handler for it,
    // so the three addOn members share one body.
    auto listener = [dispatcher](int eventId) {
        return [dispatcher, eventId](lua_State* L) -> int {
            PageViewActor* view = LuaIntf::CppObject::fetch<PageViewActor>(L, 1);
            // Tested on each call, after the receiver has been fetched, so a wrong receiver is
            // reported before a missing dispatcher.
            if (!dispatcher)
                throw std::logic_error("the script world has no event dispatcher");
            return dispatcher->setTouchEvent(eventId, view, L, 2);
        };
    };
    LuaIntf::LuaBinding(state)
        .beginModule("oxy")
        .beginExtendClass<PageViewActor, ListViewActor>("PageViewActor")
        .addConstructor([](lua_State* L) -> int {
            engine::spPageViewActor view(new PageViewActor());
            lua::scene::pushActor(L, view.get());
            return 1;
        })
        .addChained("setCurrentPageIndex", [](PageViewActor* v, lua_Integer page) { v->setCurrentPageIndex(int32_t(page)); })
        .addFunction("getCurrentPageIndex", [](PageViewActor* v) { return lua_Integer(v->getCurrentPageIndex()); })
        .addChained("scrollToPage", [](PageViewActor* v, lua_Integer page) { v->scrollToPage(int32_t(page)); })
        .addFunction("addOnPageChanged", listener(PageViewActor::EVENT_PAGE_CHANGED))
        .addFunction("addOnTurningStart", listener(PageViewActor::EVENT_TURNING_START))
        .addFunction("addOnTurningEnd", listener(PageViewActor::EVENT_TURNING_END))
        .endClass();
}

}  // namespace lua::ext
