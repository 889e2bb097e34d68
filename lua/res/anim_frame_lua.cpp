/*
 * Gives scripts single animation frames as values: the constructor takes an animation's first
 * frame, initSrc re-cuts a value in place, and the clipping and flipping getters push new values.
 * Source rectangles are fractions of the texture while destination rectangles are in script units,
 * so initSrc and getParentClipped convert between them with the numbers from texelScaleOf. Each
 * new frame reaches the script through pushAnimFrame.
 */
#include "lua/res/anim_frame_lua.h"

#include <algorithm>
#include <stdexcept>

#include "lua/kit/lua_kit.h"
#include "lua/scene/anim_frame_value.h"
#include "lua/scene/rect_lua.h"
#include "lua/scene/sprite_lua.h"

namespace lua::res {
namespace {

using engine::AnimationFrame;
using engine::RectF;
using engine::ResAnim;
using engine::Vector2;

AnimationFrame& frameArgument(lua_State* L, int index) { return *LuaIntf::CppObject::fetch<AnimationFrame>(L, index); }

// Nil and a missing argument both give the fallback; anything else must convert to a number or
// luaL_checknumber raises an error.
float optionalNumber(lua_State* L, int index, float fallback) {
    return lua_isnoneornil(L, index) ? fallback : static_cast<float>(luaL_checknumber(L, index));
}

int returnSelf(lua_State* L) {
    lua_settop(L, 1);
    return 1;
}

// The texture size in pixels and the animation scale that the cutting
// members divide by; a frame without them cannot be cut.
struct TexelScale {
    float width = 0;
    float height = 0;
    Vector2 scale{1, 1};
};

// `frame` gives the texture, `anim` the scale.
TexelScale texelScaleOf(const AnimationFrame& frame, const ResAnim* anim, const char* member) {
    const engine::NativeTexture* texture = frame.getBaseTexture().get();
    if (!anim)
        throw std::runtime_error(std::string(member) + ": the frame has no animation");
    // A positive width and height keep the callers' divisions by them finite; `member` names the
    // script's call in the error.
    if (!texture || texture->getWidth() <= 0 || texture->getHeight() <= 0)
        throw std::runtime_error(std::string(member) + ": the frame has no texture");
    return {float(texture->getWidth()), float(texture->getHeight()), anim->getScaleFactor()};
}

int construct(lua_State* L) {
    // Slot 1 is the class table.
    lua::scene::warnNilPicture(L, 2, "oxy.AnimFrame");
    if (lua_isnoneornil(L, 2)) {
        lua::scene::pushAnimFrame(L, AnimationFrame());
        return 1;
    }
    const ResAnim* anim = LuaIntf::CppObject::fetch<const ResAnim>(L, 2, true);
    // An animation without frames is an error, while nil above gives an empty frame.
    if (anim->getFramesCount() == 0)
        throw std::runtime_error("frame not loaded");
    lua::scene::pushAnimFrame(L, anim->getFrame(0));
    return 1;
}

// A sub-rectangle of the texture of the animation's first frame, given in
// that texture's pixels over the animation scale.
int initSrc(lua_State* L) {
    AnimationFrame& frame = frameArgument(L, 1);
    ResAnim* anim = frame.getResAnim();
    if (!anim)
        throw std::runtime_error("initSrc: the frame has no animation");
    // A copy: the first frame may be this very value's source.
    const AnimationFrame first = anim->getFrame(0);
    const TexelScale t = texelScaleOf(first, anim, "initSrc");
    const float x = static_cast<float>(luaL_checknumber(L, 2));
    const float y = static_cast<float>(luaL_checknumber(L, 3));
    const float w = optionalNumber(L, 4, t.width);
    const float h = optionalNumber(L, 5, t.height);
    const float dx = optionalNumber(L, 6, 0.0f);
    const float dy = optionalNumber(L, 7, 0.0f);
    const float fw = optionalNumber(L, 8, w);
    const float fh = optionalNumber(L, 9, h);
    const float rw = 1.0f / t.width;
    const float rh = 1.0f / t.height;
    // With a texture 512 wide and a scale of 2, x = 64 and w = 32 give 64 / 512 / 2 = 0.0625 and
    // 32 / 512 / 2 = 0.03125, while the drawn width below stays 32.
    const RectF src((x * rw) / t.scale.x, (y * rh) / t.scale.y, (rw * w) / t.scale.x, (rh * h) / t.scale.y);
    // The offset is subtracted from the first frame's origin: with that at 10, dx = 4 puts the
    // drawn rectangle at 6.
    const RectF dest(first.getDestRect().getX() - dx, first.getDestRect().getY() - dy, w, h);
    frame.init(anim, first.getDiffuse(), src, dest, Vector2(fw, fh));
    return returnSelf(L);
}

// The frame cut to the part inside `clip` when drawn at (x, y) with the
// scale (sx, sy); nothing when no part is inside.
int getParentClipped(lua_State* L) {
    const AnimationFrame& frame = frameArgument(L, 1);
    const float x = static_cast<float>(luaL_checknumber(L, 2));
    const float y = static_cast<float>(luaL_checknumber(L, 3));
    const float sx = static_cast<float>(luaL_checknumber(L, 4));
    const float sy = static_cast<float>(luaL_checknumber(L, 5));
    const RectF& clip = *LuaIntf::CppObject::fetch<RectF>(L, 6);

    const RectF& dest = frame.getDestRect();
    const float l0 = x + sx * dest.getX();
    const float t0 = y + sy * dest.getY();
    const float r0 = l0 + sx * frame.getW();
    const float b0 = t0 + sy * frame.getH();
    const float l = std::max(clip.getX(), l0);
    const float t = std::max(clip.getY(), t0);
    const float cw = std::min(clip.getX() + clip.getWidth(), r0) - l;
    const float ch = std::min(clip.getY() + clip.getHeight(), b0) - t;
    // Tested before the empty case, so an untouched frame is copied whole, even with zero size,
    // and needs neither texture nor animation.
    if (l == l0 && t == t0 && cw == sx * frame.getW() && ch == sy * frame.getH()) {
        lua::scene::pushAnimFrame(L, frame);
        return 1;
    }
    // A NaN extent also ends here. With finite numbers, positive extents mean sx and sy are not
    // zero, so they can divide below.
    if (!(cw > 0.0f) || !(ch > 0.0f))
        return 0;
    const TexelScale ts = texelScaleOf(frame, frame.getResAnim(), "getParentClipped");
    // lc and tc are what the clip removes at the left and top, in unscaled units; cx and cy add
    // the right and bottom. A frame 100 wide at l0 = 0 with sx = 2 spans 0 to 200; a clip from 50
    // to 150 gives lc = 25 and cx = 50 / 2 + 25 = 50.
    const float lc = (l - l0) / sx;
    const float tc = (t - t0) / sy;
    const float cx = (r0 - (cw + l)) / sx + lc;
    const float cy = (b0 - (ch + t)) / sy + tc;
    // One script unit as a fraction of the texture: the source is divided by it, cut in units and
    // multiplied back. With ux = 1 / 512, lc = 25 moves the left edge by 25 / 512.
    const float ux = (1.0f / ts.width) / ts.scale.x;
    const float uy = (1.0f / ts.height) / ts.scale.y;
    const RectF& src = frame.getSrcRect();
    // The cuts go into a copy, so the script's own frame keeps its rectangles, which the lines
    // below still read.
    AnimationFrame cut = frame;
    cut.setSrcRect(RectF((src.getX() / ux + lc) * ux, (src.getY() / uy + tc) * uy, ux * (src.getWidth() / ux - cx),
                         uy * (src.getHeight() / uy - cy)));
    cut.setDestRect(RectF(dest.getX() + lc, dest.getY() + tc, dest.getWidth() - cx, dest.getHeight() - cy));
    lua::scene::pushAnimFrame(L, cut);
    return 1;
}

int getClipped(lua_State* L) {
    const AnimationFrame& frame = frameArgument(L, 1);
    const RectF& rect = *LuaIntf::CppObject::fetch<const RectF>(L, 2, true);
    if (!frame.getBaseTexture())
        throw std::runtime_error("getClipped: the frame has no texture");
    lua::scene::pushAnimFrame(L, frame.getClipped(rect));
    return 1;
}

// lua_toboolean reads a missing argument as false and the number 0 as true, so a call without
// arguments asks for no flip.
int getFlipped(lua_State* L) {
    const AnimationFrame& frame = frameArgument(L, 1);
    lua::scene::pushAnimFrame(L, frame.getFlipped(lua_toboolean(L, 2) != 0, lua_toboolean(L, 3) != 0));
    return 1;
}

int getResAnim(lua_State* L) {
    // Counted, like the value's own hold on it.
    LuaIntf::pushObjectPointer(L, frameArgument(L, 1).getResAnim());
    return 1;
}

// Needs the wrapper, not just the frame inside it, because AnimFrameValue is what holds the
// animation; another kind of wrapper fails the cast and is refused.
int setResAnim(lua_State* L) {
    LuaIntf::CppObject* wrapper =
        LuaIntf::fetchWrapper(L, 1, LuaIntf::classKeyOf<AnimationFrame>(), LuaIntf::constKeyOf<AnimationFrame>());
    ResAnim* anim = LuaIntf::CppObject::fetch<ResAnim>(L, 2, true);
    auto* value = dynamic_cast<lua::scene::AnimFrameValue*>(wrapper);
    if (!value)
        throw std::logic_error("setResAnim: a frame value that does not hold its animation");
    value->setResAnim(anim);
    return returnSelf(L);
}

// Wraps instead of refusing: 65,537 becomes 1 and 40,000 becomes -25,536.
int16_t low16(lua_Integer value) { return static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFF)); }

}  // namespace

void AnimFrameClass::init() {
    LuaIntf::LuaBinding(state)
        .beginModule("oxy")
        .beginClass<AnimationFrame>("AnimFrame")
        .addConstructor(&construct)
        .addFunction("initSrc", &initSrc)
        .addFunction("getParentClipped", &getParentClipped)
        .addFunction("getW", [](const AnimationFrame* f) { return f->getW(); })
        .addFunction("getH", [](const AnimationFrame* f) { return f->getH(); })
        .addFunction("getClipped", &getClipped)
        .addFunction("getFlipped", &getFlipped)
        .addFunction("getResAnim", &getResAnim)
        .addFunction("getColumn", [](const AnimationFrame* f) { return f->getColumn(); })
        .addFunction("getRow", [](const AnimationFrame* f) { return f->getRow(); })
        .addFunction("getSrcRect", [](const AnimationFrame* f) { return f->getSrcRect(); })
        .addFunction("getDestRect", [](const AnimationFrame* f) { return f->getDestRect(); })
        .addChained("setSrcRect", [](AnimationFrame* f, const RectF& rect) { f->setSrcRect(rect); })
        .addChained("setDestRect", [](AnimationFrame* f, const RectF& rect) { f->setDestRect(rect); })
        .addFunction("setResAnim", &setResAnim)
        .addChained("setSize", [](AnimationFrame* f, float w, float h) { f->setSize(w, h); })
        .addChained("setRow", [](AnimationFrame* f, lua_Integer row) { f->setRow(low16(row)); })
        .addChained("setColumn", [](AnimationFrame* f, lua_Integer column) { f->setColumn(low16(column)); })
        .addChained("flipX", [](AnimationFrame* f) { f->flipX(); })
        .addChained("flipY", [](AnimationFrame* f) { f->flipY(); })
        .endClass();
}

}  // namespace lua::res
