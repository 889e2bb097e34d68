#pragma once
// oxy.Sprite: sprites that show one frame of an animation resource or a
// frame value, mirrored as the scripts ask. The frame-source rule here is
// shared by every sprite class of the Lua API.
#include <lua.hpp>

#include <string>

#include "engine/scene/actors/sprite.h"
#include "lua/kit/lua_kit.h"
#include "lua/world/base_lua_class.h"

namespace lua::scene {

// What a frame-source argument holds, checked before any sprite changes.
struct FrameSource {
    enum Kind { none, resource, frameValue } kind = none;
    const engine::ResAnim* resAnim = nullptr;      // kind resource
    const engine::AnimationFrame* frame = nullptr;  // kind frameValue; valid while the value is on the stack
};

// Reads the value at `index`: none or nil; an oxy.ResAnim (writable or
// read-only, of any subclass); else it must be an oxy.AnimFrame, with the
// kit's fetch errors ("expect userdata, got %s", "%s expected, got %s").
FrameSource frameSourceArgument(lua_State* L, int index);

// A constructor's picture given as nil (a table index out of range, a name
// looked up wrong) makes the same empty object as no argument at all, which
// would hide the mistake: one warning line says so at the script's place,
// "<file>:<line>: <call> was given nil for its picture: it shows nothing".
// No argument at all says nothing.
void warnNilPicture(lua_State* L, int index, const char* call);

// Shows the source on the sprite: a resource's frame at column 0, row 0, or
// a copy of the frame. With kind none, `emptyWhenNone` shows the empty
// frame (setAnimFrame) and otherwise nothing changes (constructors).
void showFrameSource(engine::Sprite& sprite, const FrameSource& source, bool emptyWhenNone);

// The sprite at `index` (or of a subclass), else the kit's fetch error.
engine::Sprite* spriteArgument(lua_State* L, int index);

// The constructor of a sprite class T whose only argument is a frame
// source (argument 2, after the class table): the source is read before the
// sprite exists, then shown on the new sprite, which is pushed.
template <class T, const char* Call>
int constructSpriteOf(lua_State* L) {
    warnNilPicture(L, 2, Call);
    const FrameSource source = frameSourceArgument(L, 2);
    engine::intrusive_ptr<T> sprite(new T());
    showFrameSource(*sprite, source, false);
    LuaIntf::pushObjectPointer(L, sprite.get());
    return 1;
}

class SpriteClass : public luaUnit::BaseLuaClass {
public:
    static std::string className() { return "Sprite"; }
    void init() override;
};

}  // namespace lua::scene
