#pragma once
// The emitter point as a tween property: a tween of it moves the point with
// moveTo, so that the emission during the move spreads along the way.
#include "engine/particles/particle_system.h"
#include "engine/scene/actor_tweens.h"
#include "engine/scene/tween_property.h"

namespace engine {

struct ParticleEmitterPoint {
    using client_type = ParticleSystem;
    using value_type = Vector2;
    static Vector2 get(const ParticleSystem& ps) { return ps.getPsPosition(); }
    static void set(ParticleSystem& ps, const Vector2& point) { ps.moveTo(point); }
};
using TweenEmitterPoint = TweenT<ParticleEmitterPoint>;

}  // namespace engine
