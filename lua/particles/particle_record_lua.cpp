/*
 * Exposes an emitter's particle record to scripts as a class of readable and writable properties.
 * The float fields share one macro that makes a getter and a setter on the member itself, so a
 * write from a script changes the record in place, with no range check here. The colour has its
 * own pair because its value goes through the scene's colour reader. The text form shows just the
 * position and the origin.
 */
#include "lua/particles/particle_record_lua.h"

#include <cstdio>
#include <string>

#include "engine/particles/particle_system.h"
#include "lua/scene/color_lua.h"

namespace lua::particles {
namespace {

using Particle = engine::ParticleSystem::Particle;

std::string recordText(const Particle* p) {
    // Room for any float: the longest in %f takes 47 characters (sign, 39 digits, point, six
    // decimals), so four of them, the 59 fixed characters and the terminator make 248.
    char text[256];
    std::snprintf(text, sizeof(text), "class: oxy.Particles.Particle = {x=%f,y=%f,origin_x=%f,origin_y=%f}",
                  double(p->position.x), double(p->position.y), double(p->origin.x), double(p->origin.y));
    return text;
}

// A float field: read as a Lua float, written from a number.
#define VEK_PARTICLE_FIELD(NAME, FIELD)                                   \
    addProperty(                                                          \
        NAME, [](const Particle* p) { return p->FIELD; },                 \
        [](Particle* p, float value) { p->FIELD = value; })

}  // namespace

void bindParticleRecord(LuaIntf::Module& oxy) {
    // The dot stands before the macro because its expansion begins at addProperty. animFrame
    // passes unshifted, while the emitter's setAnimFrameStart counts from 1.
    oxy.beginClass<Particle>("Particles.Particle")
        .VEK_PARTICLE_FIELD("x", position.x)
        .VEK_PARTICLE_FIELD("y", position.y)
        .VEK_PARTICLE_FIELD("origin_x", origin.x)
        .VEK_PARTICLE_FIELD("origin_y", origin.y)
        .VEK_PARTICLE_FIELD("lifetime", lifetime)
        .VEK_PARTICLE_FIELD("life", life)
        .VEK_PARTICLE_FIELD("velocity_x", velocity.x)
        .VEK_PARTICLE_FIELD("velocity_y", velocity.y)
        .VEK_PARTICLE_FIELD("linearAcceleration_x", linearAcceleration.x)
        .VEK_PARTICLE_FIELD("linearAcceleration_y", linearAcceleration.y)
        .VEK_PARTICLE_FIELD("radialAcceleration", radialAcceleration)
        .VEK_PARTICLE_FIELD("tangentialAcceleration", tangentialAcceleration)
        .VEK_PARTICLE_FIELD("linearDamping", linearDamping)
        .VEK_PARTICLE_FIELD("size", size)
        .VEK_PARTICLE_FIELD("sizeOffset", sizeOffset)
        .VEK_PARTICLE_FIELD("rotation", rotation)
        .VEK_PARTICLE_FIELD("angle", angle)
        .VEK_PARTICLE_FIELD("spinStart", spinStart)
        .VEK_PARTICLE_FIELD("spinEnd", spinEnd)
        .addProperty(
            "color", [](const Particle* p) { return p->color; },
            [](Particle* p, LuaIntf::LuaRef value) { p->color = lua::scene::colorFromLua(value); })
        .VEK_PARTICLE_FIELD("animFrame", animFrame)
        .VEK_PARTICLE_FIELD("animSpeed", animSpeed)
        .addMetaFunction("__tostring", [](const Particle* p) { return recordText(p); })
        .endClass();
}

#undef VEK_PARTICLE_FIELD

}  // namespace lua::particles
