#pragma once
// Tweens that animate one property of their client.
//
// A Property names the client class and how to read and write the value:
//
//   struct ActorX {
//       using client_type = Actor;
//       using value_type = float;
//       static float get(const Actor& a) { return a.getX(); }
//       static void set(Actor& a, float v) { a.setX(v); }
//   };
//   intrusive_ptr<TweenT<ActorX>> t(new TweenT<ActorX>(100.0f));
//
// The start value is read when the tween starts, so the animation runs from
// wherever the property is then. A client of another class is left alone.
#include "engine/scene/tween.h"
#include "engine/scene/tween_interpolation.h"
#include "engine/scene/tweens_holder.h"

namespace engine {

template <class Property>
class TweenT : public Tween {
public:
    using client_type = typename Property::client_type;
    using value_type = typename Property::value_type;

    explicit TweenT(const value_type& end) : _end(end) {}

    const value_type& getStart() const { return _start; }
    const value_type& getEnd() const { return _end; }
    void setEnd(const value_type& end) { _end = end; }
    bool hasStart() const { return _startTaken; }

protected:
    void onStart(TweensHolder* holder) override {
        client_type* client = cast(holder);
        if (!client)
            return;
        _startTaken = true;
        _start = Property::get(*client);
        Property::set(*client, valueAt(percentHook(0.0f)));
    }

    void onUpdate(TweensHolder* holder, const UpdateState&) override {
        if (client_type* client = cast(holder))
            Property::set(*client, valueAt(getPercent()));
    }

    virtual value_type valueAt(float percent) const { return interpolate(_start, _end, percent); }

private:
    static client_type* cast(TweensHolder* holder) { return dynamic_cast<client_type*>(holder); }

    value_type _end;
    value_type _start{};
    bool _startTaken = false;
};

// A float property that wraps into [lower, upper] instead of leaving it.
template <class Property>
class TweenWrappedT : public TweenT<Property> {
public:
    TweenWrappedT(float end, float lower, float upper) : TweenT<Property>(end), _lower(lower), _upper(upper) {}

protected:
    typename Property::value_type valueAt(float percent) const override {
        return wrapIntoRange(TweenT<Property>::valueAt(percent), _lower, _upper);
    }

private:
    float _lower;
    float _upper;
};

// A timer: runs the tween machine (events, callbacks) on any holder without
// touching a property.
class TweenDummy : public Tween {
protected:
    void onStart(TweensHolder*) override { percentHook(0.0f); }
};

}  // namespace engine
