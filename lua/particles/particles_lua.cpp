// Every method reads its arguments by position before the emitter is
// touched, and every method that changes the emitter returns it. Engine
// exceptions become Lua errors carrying exactly their text (the kit's rule).
#include "lua/particles/particles_lua.h"

#include <string>

#include "engine/particles/particle_system.h"
#include "engine/particles/particle_tweens.h"
#include "engine/res/res_anim.h"
#include "lua/events/checked_tween.h"
#include "lua/kit/lua_kit.h"
#include "lua/particles/particle_callbacks.h"
#include "lua/particles/particle_lists_lua.h"
#include "lua/particles/particle_record_lua.h"
#include "lua/scene/actor_lua.h"
#include "lua/scene/color_lua.h"

namespace lua::particles {
namespace {

using engine::AreaSpreadDistribution;
using engine::InsertMode;
using engine::ParticleSystem;
using lua::scene::returnSelf;

using RangeSetter = void (ParticleSystem::*)(float, float);
using RangeGetter = void (ParticleSystem::*)(float&, float&) const;

// A colon call puts the emitter in slot 1, so a method's own arguments start at slot 2.
ParticleSystem* self(lua_State* L) { return LuaIntf::CppObject::fetch<ParticleSystem>(L, 1); }
// luaL_checknumber also takes a numeric string and raises an argument error for anything else, nil
// included; the result is narrowed to float.
float number(lua_State* L, int index) { return static_cast<float>(luaL_checknumber(L, index)); }
// Lua's integer check, then the low 32 bits: -1 is 4294967295.
uint32_t unsignedNumber(lua_State* L, int index) { return static_cast<uint32_t>(luaL_checkinteger(L, index)); }
// An explicit nil counts like a missing argument, so a script can skip one in the middle. false is
// not absent.
bool absent(lua_State* L, int index) { return lua_isnoneornil(L, index); }

// Returns the number of values pushed, so that a getter can return the call's result directly as
// its own count.
int pushPair(lua_State* L, float a, float b) {
    lua_pushnumber(L, a);
    lua_pushnumber(L, b);
    return 2;
}

// set...(min [, max]): an absent max is min.
template <RangeSetter Set>
int setRange(lua_State* L) {
    // The engine setter is a template argument, not a captured value, so each instance is a plain
    // function that Lua can call. Both numbers are read before Set runs, so a bad one leaves the
    // emitter unchanged.
    ParticleSystem* ps = self(L);
    const float min = number(L, 2);
    // ps:setSpeed(50) thus calls Set(50, 50), a range of a single value.
    const float max = absent(L, 3) ? min : number(L, 3);
    (ps->*Set)(min, max);
    return returnSelf(L);
}

// The counterpart of setRange: the engine getter fills two out parameters, and the script receives
// them as two results, min first.
template <RangeGetter Get>
int getRange(lua_State* L) {
    float min = 0;
    float max = 0;
    (self(L)->*Get)(min, max);
    return pushPair(L, min, max);
}

// An absent max goes in as 0, which the emitter takes as "max = min".
int setParticleLifetime(lua_State* L) {
    ParticleSystem* ps = self(L);
    const float min = number(L, 2);
    // Unlike in setRange, the rule for a missing max is left to the emitter:
    // ps:setParticleLifetime(2) passes (2, 0).
    const float max = absent(L, 3) ? 0.0f : number(L, 3);
    ps->setParticleLifetime(min, max);
    return returnSelf(L);
}

// Not an instance of setRange because max is required here: leaving it out raises an argument
// error instead of repeating min.
int setLinearDamping(lua_State* L) {
    ParticleSystem* ps = self(L);
    const float min = number(L, 2);
    const float max = number(L, 3);
    ps->setLinearDamping(min, max);
    return returnSelf(L);
}

// Frame numbers are 1-based in Lua.
int setAnimFrameStart(lua_State* L) {
    ParticleSystem* ps = self(L);
    const float min = number(L, 2);
    const float max = absent(L, 3) ? min : number(L, 3);
    // The shift comes after max has taken its default, so both ends move alike:
    // ps:setAnimFrameStart(3) passes (2, 2), and (1, 4) passes (0, 3).
    ps->setAnimFrameStart(min - 1, max - 1);
    return returnSelf(L);
}

// Adds back the 1 that setAnimFrameStart takes off, so a script reads the numbers it wrote. The
// two shifts must change together.
int getAnimFrameStart(lua_State* L) {
    float min = 0;
    float max = 0;
    self(L)->getAnimFrameStart(min, max);
    return pushPair(L, min + 1, max + 1);
}

int setLinearAcceleration(lua_State* L) {
    ParticleSystem* ps = self(L);
    const float xmin = number(L, 2);
    const float ymin = number(L, 3);
    // The two-value form is chosen only when both maxima are absent. With just one of them given,
    // the other branch raises an argument error for the missing one, so (10, 20, 30) is refused
    // for want of ymax.
    if (absent(L, 4) && absent(L, 5)) {
        ps->setLinearAcceleration(xmin, ymin);
    } else {
        const float xmax = number(L, 4);
        const float ymax = number(L, 5);
        ps->setLinearAcceleration(xmin, ymin, xmax, ymax);
    }
    return returnSelf(L);
}

int getLinearAcceleration(lua_State* L) {
    engine::Vector2 min;
    engine::Vector2 max;
    self(L)->getLinearAcceleration(min, max);
    pushPair(L, min.x, min.y);
    // Four results in the order the setter takes them: xmin, ymin, xmax, ymax. The 2 counts the
    // pair already pushed above.
    return 2 + pushPair(L, max.x, max.y);
}

// Shared by the setters that take a point. Both coordinates are required, and both are read before
// the emitter is called.
template <void (ParticleSystem::*Set)(float, float)>
int setPoint(lua_State* L) {
    ParticleSystem* ps = self(L);
    const float x = number(L, 2);
    const float y = number(L, 3);
    (ps->*Set)(x, y);
    return returnSelf(L);
}

int getPsPosition(lua_State* L) {
    const engine::Vector2 p = self(L)->getPsPosition();
    return pushPair(L, p.x, p.y);
}

int getOffset(lua_State* L) {
    const engine::Vector2 p = self(L)->getOffset();
    return pushPair(L, p.x, p.y);
}

// The actor's width and height.
int getSize(lua_State* L) {
    // Two results, although the setSize bound below takes a single number; the lists of setSizes
    // are read back by getSizes.
    const engine::Vector2 size = self(L)->getSize();
    return pushPair(L, size.x, size.y);
}

// A name of the enumeration's table (a numeric string too), or an integer
// id below `count`.
template <class Id>
Id idFrom(lua_State* L, int index, int count, bool (*byName)(std::string_view, Id&), const char* unknownName,
          const char* wrongId) {
    // The exact type is tested because lua_isstring is also true for numbers, which would send an
    // integer id to the name lookup. A string such as "1" is therefore looked up as a name and not
    // converted to an id.
    if (lua_type(L, index) == LUA_TSTRING) {
        size_t length = 0;
        const char* text = lua_tolstring(L, index, &length);
        Id id{};
        // The length goes along with the text, so a name with an embedded zero is compared whole
        // and not cut short.
        if (!byName(std::string_view(text, length), id))
            luaL_argerror(L, index, unknownName);  // does not return
        return id;
    }
    const auto id = static_cast<int32_t>(luaL_checkinteger(L, index));
    // Ids run from 0 to count - 1. The count itself, which scripts see as the ..._MAX_ENUM
    // constants, is refused.
    if (id < 0 || id >= count)
        luaL_argerror(L, index, wrongId);  // does not return
    return static_cast<Id>(id);
}

int setInsertMode(lua_State* L) {
    ParticleSystem* ps = self(L);
    // idFrom raises its error before setInsertMode is entered, so an unknown mode leaves the
    // current one in place.
    ps->setInsertMode(idFrom(L, 2, engine::kInsertModeCount, &engine::insertModeByName, "unknown insert mode name",
                             "wrong insert mode id"));
    return returnSelf(L);
}

int setEmissionArea(lua_State* L) {
    ParticleSystem* ps = self(L);
    // The numbers are read before the distribution in slot 2, so when both are wrong the script
    // gets the error about the number.
    const float x = number(L, 3);
    const float y = number(L, 4);
    const float angle = number(L, 5);
    // Optional: a missing argument reads as false. By Lua's rule, 0 and the empty string read as
    // true.
    const bool relative = lua_toboolean(L, 6) != 0;
    const AreaSpreadDistribution distribution =
        idFrom(L, 2, engine::kDistributionCount, &engine::distributionByName, "unknown distribution name",
               "unknown distribution id");
    ps->setEmissionArea(distribution, x, y, angle, relative);
    return returnSelf(L);
}

// Five results in the order setEmissionArea takes its arguments. The distribution comes back as
// its integer id, never as a name, and idFrom accepts that id again.
int getEmissionArea(lua_State* L) {
    const ParticleSystem* ps = self(L);
    lua_pushinteger(L, static_cast<lua_Integer>(ps->getAreaDistribution()));
    pushPair(L, ps->getAreaExtent().x, ps->getAreaExtent().y);
    lua_pushnumber(L, ps->getAreaAngle());
    lua_pushboolean(L, ps->isDirectionFromCenter());
    return 5;
}

// Builds a Lua array from an engine list. push must leave exactly one value on the stack, since
// lua_rawseti pops one and expects the table right below it. list[0] lands at index 1, and an
// empty list gives an empty table, not nil.
template <class T, class Push>
int pushList(lua_State* L, const std::vector<T>& list, Push push) {
    lua_createtable(L, static_cast<int>(list.size()), 0);
    for (size_t i = 0; i < list.size(); ++i) {
        push(L, list[i]);
        lua_rawseti(L, -2, static_cast<lua_Integer>(i + 1));
    }
    return 1;
}

int setSizes(lua_State* L) {
    ParticleSystem* ps = self(L);
    // The arguments from slot 2 to the top form the list; with none of them the emitter is given
    // an empty list.
    ps->setSizes(sizesFrom(L, 2));
    return returnSelf(L);
}

int getSizes(lua_State* L) {
    return pushList(L, self(L)->getSizes(), [](lua_State* S, float v) { lua_pushnumber(S, v); });
}

int setColors(lua_State* L) {
    ParticleSystem* ps = self(L);
    ps->setColors(colorsFrom(L, 2));
    return returnSelf(L);
}

int getColors(lua_State* L) {
    // pushColor makes a Lua value for each entry of a new table, so changing that table does not
    // change the emitter's list; a script has to pass it to setColors.
    return pushList(L, self(L)->getColors(), [](lua_State* S, const engine::Color& c) { lua::scene::pushColor(S, c); });
}

int setAnimFrames(lua_State* L) {
    ParticleSystem* ps = self(L);
    ps->setAnimFrames(framesFrom(L, 2));
    return returnSelf(L);
}

// Frame numbers in these lists are not shifted, in either direction, unlike those of
// setAnimFrameStart. They are pushed as Lua floats, so 3 prints as 3.0.
int getAnimFrames(lua_State* L) {
    return pushList(L, self(L)->getAnimFrames(),
                    [](lua_State* S, uint16_t v) { lua_pushnumber(S, static_cast<lua_Number>(v)); });
}

int setBufferSize(lua_State* L) {
    ParticleSystem* ps = self(L);
    // A number without an integer value, such as 2.5, is refused by luaL_checkinteger and not
    // rounded.
    ps->setBufferSize(unsignedNumber(L, 2));
    return returnSelf(L);
}

int emit(lua_State* L) {
    ParticleSystem* ps = self(L);
    // The count goes through the same conversion as the buffer size, so a negative one reaches the
    // emitter as a large positive number.
    ps->emit(unsignedNumber(L, 2));
    return returnSelf(L);
}

int cloneEmitter(lua_State* L) {
    // The local pointer keeps the clone alive while pushActor makes the Lua value from the raw
    // pointer.
    const engine::spParticleSystem copy = self(L)->cloneEmitter();
    lua::scene::pushActor(L, copy.get());
    return 1;
}

// oxy.Particles(image, size): the size is checked first (the emitter is made
// before the image is looked at); the image is nil, an oxy.ResAnim (its first
// frame) or an oxy.AnimFrame.
int construct(lua_State* L) {
    // A constructor's script arguments start at slot 2, so the image is slot 2 and the size slot
    // 3.
    const uint32_t size = unsignedNumber(L, 3);
    engine::spParticleSystem ps(new ParticleSystem(size));
    if (!absent(L, 2)) {
        using LuaIntf::classKeyOf;
        using LuaIntf::constKeyOf;
        // Both keys are asked so that a const ResAnim is recognised as well as a mutable one. Any
        // other value is fetched as an AnimationFrame. The two branches call different overloads
        // of setAnimFrame, one taking a pointer and the other the frame itself.
        if (LuaIntf::isObjectOf(L, 2, classKeyOf<engine::ResAnim>(), constKeyOf<engine::ResAnim>()))
            ps->setAnimFrame(LuaIntf::CppObject::fetch<engine::ResAnim>(L, 2, true));
        else
            ps->setAnimFrame(*LuaIntf::CppObject::fetch<engine::AnimationFrame>(L, 2, true));
    }
    lua::scene::pushActor(L, ps.get());
    return 1;
}

// A string literal cannot be a template argument, so the name is handed to CheckedTween as a type
// with a static member.
struct ParticlesName {
    static constexpr const char* name = "Particles";
};
// Refused by addTween on anything but an emitter.
using ScriptEmitterPointTween = lua::events::CheckedTween<engine::TweenEmitterPoint, ParticleSystem, ParticlesName>;

int tweenMoveTo(lua_State* L) {
    // Bound as a static function and called with a dot, so there is no emitter in slot 1 and the
    // point starts there.
    const float x = number(L, 1);
    const float y = number(L, 2);
    engine::intrusive_ptr<engine::Tween> tween(new ScriptEmitterPointTween(engine::Vector2(x, y)));
    // The script supplies just the target point; the tween starts out with these fixed settings.
    tween->init(100, 1, false, 0, engine::Tween::ease_linear);
    LuaIntf::pushValue(L, tween);
    return 1;
}

}  // namespace

// Binds oxy.Particles into the world's state. Functions of the form int(lua_State*) read the stack
// and count their results themselves, while the short lambdas and member pointers leave the
// conversion of arguments and results to the kit. addChained is used for setters that return
// nothing, so that the script still gets the emitter back.
void ParticlesClass::init() {
    // Just the lifetime of this object matters, not its value: callbacks test whether it still
    // exists before they touch their Lua function.
    _worldOpen = std::make_shared<int>(0);
    // The lambdas below capture this weak pointer. A shared one would keep the mark alive from
    // inside the bindings and callbacks, and they would go on taking the world for open.
    const std::weak_ptr<int> world = _worldOpen;
    LuaIntf::Module oxy = LuaIntf::LuaBinding(state).beginModule("oxy");
    // The init callback lends a particle record to the script, which needs this class to read its
    // fields.
    bindParticleRecord(oxy);
    // The casts to RangeSetter, and the one on moveTo, pick the overload with two floats, because
    // an overloaded member name alone cannot be a template argument. The unsigned counts and
    // enumeration values are turned into lua_Integer so that scripts see integers.
    oxy.beginExtendClass<ParticleSystem, engine::VStyleActor>("Particles")
        .addConstructor(&construct)
        .addFunction("clone", &cloneEmitter)
        .addFunction("setBufferSize", &setBufferSize)
        .addFunction("getBufferSize", [](const ParticleSystem* ps) { return lua_Integer(ps->getBufferSize()); })
        .addConstant("INSERT_MODE_TOP", lua_Integer(InsertMode::Top))
        .addConstant("INSERT_MODE_BOTTOM", lua_Integer(InsertMode::Bottom))
        .addConstant("INSERT_MODE_RANDOM", lua_Integer(InsertMode::Random))
        .addConstant("INSERT_MODE_MAX_ENUM", lua_Integer(engine::kInsertModeCount))
        .addFunction("setInsertMode", &setInsertMode)
        .addFunction("getInsertMode", [](const ParticleSystem* ps) { return lua_Integer(ps->getInsertMode()); })
        .addChained("setEmissionRate", [](ParticleSystem* ps, float rate) { ps->setEmissionRate(rate); })
        .addFunction("getEmissionRate", &ParticleSystem::getEmissionRate)
        .addChained("setEmitterLifetime", [](ParticleSystem* ps, float s) { ps->setEmitterLifetime(s); })
        .addFunction("getEmitterLifetime", &ParticleSystem::getEmitterLifetime)
        .addFunction("setParticleLifetime", &setParticleLifetime)
        .addFunction("getParticleLifetime", &getRange<&ParticleSystem::getParticleLifetime>)
        .addFunction("setPsPosition", &setPoint<&ParticleSystem::setPsPosition>)
        .addFunction("getPsPosition", &getPsPosition)
        .addFunction("moveTo", &setPoint<static_cast<void (ParticleSystem::*)(float, float)>(&ParticleSystem::moveTo)>)
        .addConstant("DISTRIBUTION_NONE", lua_Integer(AreaSpreadDistribution::None))
        .addConstant("DISTRIBUTION_UNIFORM", lua_Integer(AreaSpreadDistribution::Uniform))
        .addConstant("DISTRIBUTION_NORMAL", lua_Integer(AreaSpreadDistribution::Normal))
        .addConstant("DISTRIBUTION_ELLIPSE", lua_Integer(AreaSpreadDistribution::Ellipse))
        .addConstant("DISTRIBUTION_BORDER_ELLIPSE", lua_Integer(AreaSpreadDistribution::BorderEllipse))
        .addConstant("DISTRIBUTION_BORDER_RECTANGLE", lua_Integer(AreaSpreadDistribution::BorderRectangle))
        .addConstant("DISTRIBUTION_MAX_ENUM", lua_Integer(engine::kDistributionCount))
        .addFunction("setEmissionArea", &setEmissionArea)
        .addFunction("getEmissionArea", &getEmissionArea)
        .addChained("setDirection", [](ParticleSystem* ps, float v) { ps->setDirection(v); })
        .addFunction("getDirection", &ParticleSystem::getDirection)
        .addChained("setSpread", [](ParticleSystem* ps, float v) { ps->setSpread(v); })
        .addFunction("getSpread", &ParticleSystem::getSpread)
        .addFunction("setSpeed", &setRange<static_cast<RangeSetter>(&ParticleSystem::setSpeed)>)
        .addFunction("getSpeed", &getRange<&ParticleSystem::getSpeed>)
        .addFunction("setLinearAcceleration", &setLinearAcceleration)
        .addFunction("getLinearAcceleration", &getLinearAcceleration)
        .addFunction("setRadialAcceleration", &setRange<static_cast<RangeSetter>(&ParticleSystem::setRadialAcceleration)>)
        .addFunction("getRadialAcceleration", &getRange<&ParticleSystem::getRadialAcceleration>)
        .addFunction("setTangentialAcceleration",
                     &setRange<static_cast<RangeSetter>(&ParticleSystem::setTangentialAcceleration)>)
        .addFunction("getTangentialAcceleration", &getRange<&ParticleSystem::getTangentialAcceleration>)
        .addFunction("setLinearDamping", &setLinearDamping)
        .addFunction("getLinearDamping", &getRange<&ParticleSystem::getLinearDamping>)
        .addChained("setSize", [](ParticleSystem* ps, float size) { ps->setSize(size); })
        .addFunction("getSize", &getSize)
        .addFunction("setSizes", &setSizes)
        .addFunction("getSizes", &getSizes)
        .addChained("setSizeVariation", [](ParticleSystem* ps, float v) { ps->setSizeVariation(v); })
        .addFunction("getSizeVariation", &ParticleSystem::getSizeVariation)
        .addFunction("setRotation", &setRange<static_cast<RangeSetter>(&ParticleSystem::setRotation)>)
        .addFunction("getRotation", &getRange<&ParticleSystem::getRotation>)
        .addFunction("setSpin", &setRange<static_cast<RangeSetter>(&ParticleSystem::setSpin)>)
        .addFunction("getSpin", &getRange<&ParticleSystem::getSpin>)
        .addChained("setSpinVariation", [](ParticleSystem* ps, float v) { ps->setSpinVariation(v); })
        .addFunction("getSpinVariation", &ParticleSystem::getSpinVariation)
        .addFunction("setOffset", &setPoint<&ParticleSystem::setOffset>)
        .addFunction("getOffset", &getOffset)
        .addFunction("setColors", &setColors)
        .addFunction("getColors", &getColors)
        .addChained("setRelativeRotation", [](ParticleSystem* ps, bool on) { ps->setRelativeRotation(on); })
        .addFunction("hasRelativeRotation", &ParticleSystem::hasRelativeRotation)
        .addFunction("getCount", [](const ParticleSystem* ps) { return lua_Integer(ps->getCount()); })
        .addChained("start", [](ParticleSystem* ps) { ps->start(); })
        .addChained("stop", [](ParticleSystem* ps) { ps->stop(); })
        .addChained("pause", [](ParticleSystem* ps) { ps->pause(); })
        .addChained("reset", [](ParticleSystem* ps) { ps->reset(); })
        .addFunction("emit", &emit)
        .addFunction("isActive", &ParticleSystem::isActive)
        .addFunction("isPaused", &ParticleSystem::isPaused)
        .addFunction("isStopped", &ParticleSystem::isStopped)
        .addFunction("isEmpty", &ParticleSystem::isEmpty)
        .addFunction("isFull", &ParticleSystem::isFull)
        .addFunction("setAnimFrames", &setAnimFrames)
        .addFunction("getAnimFrames", &getAnimFrames)
        .addFunction("setAnimFrameStart", &setAnimFrameStart)
        .addFunction("getAnimFrameStart", &getAnimFrameStart)
        .addFunction("setAnimFramesSpeed", &setRange<&ParticleSystem::setAnimFramesSpeed>)
        .addFunction("getAnimFramesSpeed", &getRange<&ParticleSystem::getAnimFramesSpeed>)
        .addChained("setAutoDestroy", [](ParticleSystem* ps, bool on) { ps->setAutoDestroy(on); })
        .addFunction("getAutoDestroy", &ParticleSystem::getAutoDestroy)
        .addFunction("setOnInitParticle",
                     [world](lua_State* L) -> int {
                         ParticleSystem* ps = self(L);
                         // A nil or missing argument gives an empty callback, which takes the
                         // place of the one set before; this is how a script removes its function.
                         // A value that is no handler raises its error before the emitter is
                         // changed.
                         ps->setOnInitParticle(initCallbackFrom(L, 2, world));
                         return returnSelf(L);
                     })
        .addFunction("setOnFinish",
                     [world](lua_State* L) -> int {
                         ParticleSystem* ps = self(L);
                         // Same rules as for setOnInitParticle, but the script function is called
                         // with the emitter alone, as there is no particle to lend.
                         ps->setOnFinish(finishCallbackFrom(L, 2, world));
                         return returnSelf(L);
                     })
        .addStaticFunction("TweenMoveTo", &tweenMoveTo)
        .endClass();
}

}  // namespace lua::particles
