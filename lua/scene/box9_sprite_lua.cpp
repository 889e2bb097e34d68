/*
 * Gives scripts nine-slice sprites and keeps their stretch modes within what the layout knows.
 * Construction reads the source argument, sizes the new sprite from it and then shows it through
 * the helper shared with plain sprites. The script setters store a mode unchecked;
 * stretchUnknownModes is a separate pass over the sprite's current modes.
 */
#include "lua/scene/box9_sprite_lua.h"

#include "engine/res/res_anim.h"
#include "engine/scene/actors/box9_sprite.h"
#include "lua/kit/lua_kit.h"
#include "lua/scene/sprite_lua.h"

namespace lua::scene {

namespace {
bool knownMode(engine::Box9Sprite::StretchMode mode) {
    return mode == engine::Box9Sprite::TILING || mode == engine::Box9Sprite::TILING_FULL ||
           mode == engine::Box9Sprite::STRETCHING;
}
}  // namespace

// Does nothing while no ResAnim is set. It sees only the current modes, so an unknown one set by a
// script is replaced like one from a resource. Each axis is judged alone: a known horizontal mode
// survives an unknown vertical one.
void stretchUnknownModes(engine::Box9Sprite& sprite) {
    if (!sprite.getResAnim())
        return;
    if (!knownMode(sprite.getVerticalMode()))
        sprite.setVerticalMode(engine::Box9Sprite::STRETCHING);
    if (!knownMode(sprite.getHorizontalMode()))
        sprite.setHorizontalMode(engine::Box9Sprite::STRETCHING);
}

namespace {

int makeBox9Sprite(lua_State* L) {
    warnNilPicture(L, 2, "oxy.Box9Sprite");
    const FrameSource source = frameSourceArgument(L, 2);
    // A source that is neither a resource nor a frame value leaves the sprite at its default size.
    engine::spBox9Sprite sprite(new engine::Box9Sprite());
    // A nine-slice sprite keeps its size through frame changes, so the size
    // of the source's first frame is given to it first.
    if (source.kind == FrameSource::resource)
        sprite->setSize(source.resAnim->getFrame(0).getSize());
    else if (source.kind == FrameSource::frameValue)
        sprite->setSize(source.frame->getSize());
    showFrameSource(*sprite, source, false);
    LuaIntf::pushObjectPointer(L, sprite.get());
    return 1;
}

// Modes are stored as given; the layout treats values other than the three
// constants as stretching.
engine::Box9Sprite::StretchMode modeOf(lua_Integer mode) {
    // The cast to int keeps the low 32 bits, so 4294967297 is stored as 1.
    return static_cast<engine::Box9Sprite::StretchMode>(static_cast<int>(mode));
}

}  // namespace

void Box9SpriteClass::init() {
    using namespace engine;
    // The constants carry the enum's own numbers, so one handed back to a setter passes through
    // modeOf unchanged.
    LuaIntf::LuaBinding(state)
        .beginModule("oxy")
        .beginExtendClass<Box9Sprite, Sprite>("Box9Sprite")
        .addConstructor(&makeBox9Sprite)
        .addConstant("TILING", static_cast<lua_Integer>(Box9Sprite::TILING))
        .addConstant("TILING_FULL", static_cast<lua_Integer>(Box9Sprite::TILING_FULL))
        .addConstant("STRETCHING", static_cast<lua_Integer>(Box9Sprite::STRETCHING))
        .addChained("setGuides",
                    [](Box9Sprite* s, float x1, float x2, float y1, float y2) { s->setGuides(x1, x2, y1, y2); })
        .addChained("setVerticalMode", [](Box9Sprite* s, lua_Integer mode) { s->setVerticalMode(modeOf(mode)); })
        .addChained("setHorizontalMode", [](Box9Sprite* s, lua_Integer mode) { s->setHorizontalMode(modeOf(mode)); })
        .endClass();
}

}  // namespace lua::scene
