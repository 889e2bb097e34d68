#pragma once
// How an owner with its own clock (an actor, the stage) runs its update: the
// clock takes the engine time once, then every step it hands out runs one
// update with the step as dt, the clock's time as time and the step's index
// within the frame as iteration. A paused clock, or one without enough time
// for a fixed step, runs nothing this frame.
#include "engine/scene/clock.h"
#include "engine/scene/update_state.h"

namespace engine {

// Returns the number of steps run. globalTime is what the clock measures
// against, the engine time unless given.
template <class Step>
int runClockSteps(Clock& clock, const UpdateState& incoming, Step&& step,
                  int32_t globalTime = Clock::kUseEngineTime) {
    UpdateState state = incoming;
    state.iteration = 0;
    clock.update(globalTime);
    for (;;) {
        const int dt = clock.doTick();
        // A step that is not positive ends the loop: it could never advance anything.
        if (dt <= 0)
            break;
        state.dt = dt;
        state.time = clock.getTime();
        step(state);
        ++state.iteration;
    }
    return state.iteration;
}

}  // namespace engine
