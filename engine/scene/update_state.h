#pragma once
// The record handed down the tree in one update step.

namespace engine {

struct UpdateState {
    int time = 0;       // ms on the clock that governs this part of the tree
    int dt = 0;         // ms of this step
    int iteration = 0;  // index of the step within the frame, from 0 (fixed-step clocks give several)
};

}  // namespace engine
