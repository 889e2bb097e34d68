#pragma once
// Tweens of the actor's own properties. Each reads its start value from the
// actor when it starts and writes through the actor's setter, so change
// events and dirty transforms follow as for any other change. Alpha is
// clamped to 0..255 on the way (an overshooting ease such as outBack would
// otherwise wrap a fade-in to nearly transparent).
#include "engine/scene/actor.h"
#include "engine/scene/tween_interpolation.h"
#include "engine/scene/tween_property.h"

namespace engine {

// Component-wise, for position and scale.
inline Vector2 interpolate(const Vector2& start, const Vector2& end, float percent) {
    return Vector2(interpolate(start.x, end.x, percent), interpolate(start.y, end.y, percent));
}

namespace actor_property {

#define VEK_ACTOR_PROPERTY(Name, Type, getter, setter)            \
    struct Name {                                                 \
        using client_type = Actor;                                \
        using value_type = Type;                                  \
        static Type get(const Actor& a) { return a.getter(); }    \
        static void set(Actor& a, const Type& v) { a.setter(v); } \
    }

VEK_ACTOR_PROPERTY(Position, Vector2, getPosition, setPosition);
VEK_ACTOR_PROPERTY(X, float, getX, setX);
VEK_ACTOR_PROPERTY(Y, float, getY, setY);
VEK_ACTOR_PROPERTY(Width, float, getWidth, setWidth);
VEK_ACTOR_PROPERTY(Height, float, getHeight, setHeight);
VEK_ACTOR_PROPERTY(Rotation, float, getRotation, setRotation);
VEK_ACTOR_PROPERTY(RotationDegrees, float, getRotationDegrees, setRotationDegrees);
VEK_ACTOR_PROPERTY(Scale, Vector2, getScale, setScale);
VEK_ACTOR_PROPERTY(ScaleX, float, getScaleX, setScaleX);
VEK_ACTOR_PROPERTY(ScaleY, float, getScaleY, setScaleY);
VEK_ACTOR_PROPERTY(Alpha, uint8_t, getAlpha, setAlpha);

#undef VEK_ACTOR_PROPERTY

}  // namespace actor_property

using TweenPosition = TweenT<actor_property::Position>;
using TweenX = TweenT<actor_property::X>;
using TweenY = TweenT<actor_property::Y>;
using TweenW = TweenT<actor_property::Width>;
using TweenH = TweenT<actor_property::Height>;
using TweenRotation = TweenT<actor_property::Rotation>;
using TweenRotationDegrees = TweenT<actor_property::RotationDegrees>;
using TweenScale = TweenT<actor_property::Scale>;
using TweenScaleX = TweenT<actor_property::ScaleX>;
using TweenScaleY = TweenT<actor_property::ScaleY>;
using TweenAlpha = TweenT<actor_property::Alpha>;
// Positions that wrap into [lower, upper] instead of leaving it.
using TweenXMod = TweenWrappedT<actor_property::X>;
using TweenYMod = TweenWrappedT<actor_property::Y>;

}  // namespace engine
