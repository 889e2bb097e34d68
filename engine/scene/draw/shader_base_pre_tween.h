#pragma once
// A tween of one float parameter of a custom shader: it reads the parameter's
// value when it starts and moves it to the target as the eased percent runs.
// Its client is the piece's tween holder (ShaderTweens); on any other client
// it runs its timing and events and touches nothing.
#include <string>

#include "engine/scene/draw/shader_tweens.h"
#include "engine/scene/tween.h"

namespace engine {

class TweenUniform : public Tween {
public:
    TweenUniform(std::string name, float target) : _name(std::move(name)), _target(target) {}

    const std::string& getUniformName() const { return _name; }
    float getTarget() const { return _target; }
    float getStart() const { return _start; }

protected:
    // Throws "uniform not found" when the parameter was never set.
    void onStart(TweensHolder* client) override;
    void onUpdate(TweensHolder* client, const UpdateState& state) override;

private:
    std::string _name;
    float _target;
    float _start = 0;
};

}  // namespace engine
