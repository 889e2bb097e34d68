/*
 * Gives scripts the engine's masked sprite as a class under Sprite. Construction goes through the
 * shared sprite template, so an optional picture is read before the object exists. The mask and
 * its channel flag are set in one call and read back from the engine object, with no copy kept
 * here.
 */
#include "lua/scene/masked_sprite_lua.h"

#include "engine/scene/actors/masked_sprite.h"
#include "lua/kit/lua_kit.h"
#include "lua/scene/actor_lua.h"
#include "lua/scene/sprite_lua.h"

namespace lua::scene {
namespace {

// setMask(mask, useRChannel): both arguments are read before the sprite
// changes, so a wrong mask leaves the old one in place.
int setMask(lua_State* L) {
    engine::MaskedSprite* self = LuaIntf::CppObject::fetch<engine::MaskedSprite>(L, 1);
    engine::spSprite mask;
    // Nil or no argument leaves the pointer null, and that null is passed on.
    if (!lua_isnoneornil(L, 2))
        mask = LuaIntf::CppObject::fetch<engine::Sprite>(L, 2);
    // Lua truth applies: nil, false or a missing argument give false, while 0 turns the flag on.
    const bool useRChannel = lua_toboolean(L, 3) != 0;
    self->setMask(mask, useRChannel);
    return returnSelf(L);
}

int getMask(lua_State* L) {
    const engine::MaskedSprite* self = LuaIntf::CppObject::fetch<engine::MaskedSprite>(L, 1);
    LuaIntf::pushObjectPointer(L, self->getMask().get());
    return 1;
}

}  // namespace

constexpr char kMaskedSpriteCall[] = "oxy.MaskedSprite";

void MaskedSpriteClass::init() {
    using namespace engine;
    LuaIntf::LuaBinding(state)
        .beginModule("oxy")
        .beginExtendClass<MaskedSprite, Sprite>("MaskedSprite")
        .addConstructor(&constructSpriteOf<MaskedSprite, kMaskedSpriteCall>)
        .addFunction("setMask", &setMask)
        .addFunction("getMask", &getMask)
        .addFunction("getUseRChannel", [](MaskedSprite* s) { return s->getUseRChannel(); })
        .endClass();
}

}  // namespace lua::scene
