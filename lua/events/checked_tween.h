// Tweens that animate only clients of one class, and the check that refuses
// them on any other client with a Lua error.
#pragma once

#include <lua.hpp>

namespace engine {
class Tween;
class TweensHolder;
}  // namespace engine

namespace lua::events {

// A tween that animates only clients of one class (a colour tween needs a
// VStyleActor). The engine leaves a client of another class alone, so
// without the check a script's mistake would pass silently.
class ClientCheckedTween {
public:
    virtual ~ClientCheckedTween() = default;
    virtual bool acceptsClient(const engine::TweensHolder* client) const = 0;
    // For the error text, e.g. "VStyleActor".
    virtual const char* clientClassName() const = 0;
};

// Base is an engine tween type (engine::TweenT<P>); Client the class its
// clients must have; Name a type with `static constexpr const char* name`.
template <class Base, class Client, class Name>
class CheckedTween final : public Base, public ClientCheckedTween {
public:
    using Base::Base;
    bool acceptsClient(const engine::TweensHolder* client) const override {
        return dynamic_cast<const Client*>(client) != nullptr;
    }
    const char* clientClassName() const override { return Name::name; }
};

// Raises "<operation>: this tween animates a <class>, not this actor" (an
// Actor; not this tween holder, for a client that is no actor) when `tween`
// is a ClientCheckedTween that does not fit `client` (null fits).
void refuseMismatchedTween(lua_State* L, const engine::Tween* tween, const engine::TweensHolder* client,
                           const char* operation);

}  // namespace lua::events
