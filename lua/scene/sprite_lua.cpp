#include "lua/scene/sprite_lua.h"

#include "engine/core/log.h"
#include "engine/res/res_anim.h"
#include "engine/scene/actors/box9_sprite.h"
#include "lua/kit/lua_kit.h"
#include "lua/scene/actor_lua.h"
#include "lua/scene/anim_frame_value.h"
#include "lua/scene/box9_sprite_lua.h"
#include "lua/scene/vstyle_actor_lua.h"

namespace lua::scene {

FrameSource frameSourceArgument(lua_State* L, int index) {
    FrameSource source;
    if (lua_isnoneornil(L, index))
        return source;
    // Of oxy.ResAnim or below it, read-only or writable; a world without
    // resource classes has no such values.
    if (LuaIntf::isObjectOf(L, index, LuaIntf::classKeyOf<engine::ResAnim>(), LuaIntf::constKeyOf<engine::ResAnim>())) {
        source.kind = FrameSource::resource;
        source.resAnim = LuaIntf::CppObject::fetch<const engine::ResAnim>(L, index, true);
        return source;
    }
    source.kind = FrameSource::frameValue;
    source.frame = LuaIntf::CppObject::fetch<const engine::AnimationFrame>(L, index, true);
    return source;
}

void warnNilPicture(lua_State* L, int index, const char* call) {
    if (lua_gettop(L) < index || !lua_isnil(L, index))
        return;
    luaL_where(L, 1);
    engine::log::warning("%s%s was given nil for its picture: it shows nothing", lua_tostring(L, -1), call);
    lua_pop(L, 1);
}

void showFrameSource(engine::Sprite& sprite, const FrameSource& source, bool emptyWhenNone) {
    switch (source.kind) {
        case FrameSource::none:
            if (emptyWhenNone)
                sprite.setAnimFrame(static_cast<const engine::ResAnim*>(nullptr), 0, 0);
            break;
        case FrameSource::resource:
            sprite.setAnimFrame(source.resAnim, 0, 0);
            break;
        case FrameSource::frameValue: {
            // A copy first: the frame's userdata may be collected while the
            // sprite's hooks run.
            const engine::AnimationFrame frame = *source.frame;
            sprite.setAnimFrame(frame);
            break;
        }
    }
    if (auto* nineSlice = dynamic_cast<engine::Box9Sprite*>(&sprite))
        stretchUnknownModes(*nineSlice);
}

engine::Sprite* spriteArgument(lua_State* L, int index) { return LuaIntf::CppObject::fetch<engine::Sprite>(L, index); }

namespace {

int makeSprite(lua_State* L) {
    // Slot 1 is the static table. The source is checked before the sprite
    // exists, so a failing call leaves nothing behind.
    warnNilPicture(L, 2, "oxy.Sprite");
    const FrameSource source = frameSourceArgument(L, 2);
    engine::spSprite sprite(new engine::Sprite());
    showFrameSource(*sprite, source, false);
    LuaIntf::pushObjectPointer(L, sprite.get());
    return 1;
}

int setAnimFrame(lua_State* L) {
    engine::spSprite sprite(spriteArgument(L, 1));
    const FrameSource source = frameSourceArgument(L, 2);
    showFrameSource(*sprite, source, true);
    return returnSelf(L);
}

int getAnimFrame(lua_State* L) {
    const engine::Sprite* sprite = spriteArgument(L, 1);
    pushAnimFrame(L, sprite->getAnimFrame());
    return 1;
}

// A counted, read-only reference: the value keeps the resource object alive
// after its collection is unloaded, instead of pointing at freed memory.
int getResAnim(lua_State* L) {
    const engine::Sprite* sprite = spriteArgument(L, 1);
    LuaIntf::pushObjectPointer(L, sprite->getResAnim());
    return 1;
}

}  // namespace

void SpriteClass::init() {
    using namespace engine;
    LuaIntf::LuaBinding(state)
        .beginModule("oxy")
        .beginExtendClass<Sprite, VStyleActor>("Sprite")
        .addConstructor(&makeSprite)
        .addFunction("setAnimFrame", &setAnimFrame)
        .addFunction("getAnimFrame", &getAnimFrame)
        .addChained("setFlippedX", [](Sprite* s, bool flipped) { s->setFlippedX(flipped); })
        .addChained("setFlippedY", [](Sprite* s, bool flipped) { s->setFlippedY(flipped); })
        .addFunction("getResAnim", &getResAnim)
        .endClass();
}

}  // namespace lua::scene
