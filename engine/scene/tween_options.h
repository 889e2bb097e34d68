#pragma once
// The settings a tween can be initialised with in one call.
#include "engine/scene/event_callback.h"

namespace engine {

struct TweenOptions {
    EventCallback doneCallback;
    int duration = 100;  // ms of one loop; below 1 becomes 1
    int delay = 0;       // ms before the first loop starts
    int ease = 1;        // ease id of each loop (Tween::EASE), linear
    int globalEase = 1;  // ease id over the whole run, linear
    int loops = 1;       // 0 or less: endless
    bool twoSides = false;
    bool detachActor = false;
};

}  // namespace engine
