#pragma once
// One frame of an actor tree's update, for tests that drive tweens and
// update callbacks without the engine's frame loop: a new frame id first
// (a holder advances its tweens once per id), then the update step.
#include "engine/scene/actor.h"
#include "engine/scene/update_id.h"
#include "engine/scene/update_state.h"

namespace test_support {

inline void runActorFrame(engine::Actor* actor, int time, int dt) {
    engine::intrusive_ptr<engine::Actor> keep(actor);
    engine::core::nextUpdateId();
    engine::UpdateState state;
    state.time = time;
    state.dt = dt;
    actor->update(state);
}

}  // namespace test_support
