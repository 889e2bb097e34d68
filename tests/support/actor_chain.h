#pragma once
// A chain of plain actors, each the only child of the one before: the
// deepest tree a number of actors makes, for tests of the tree's depth.
#include "engine/scene/actor.h"

namespace test_support {

// `levels` actors (at least one); returns the top, `bottom` (when given)
// receives the last.
inline engine::spActor actorChain(int levels, engine::spActor* bottom = nullptr) {
    engine::spActor top(new engine::Actor());
    engine::Actor* at = top.get();
    for (int i = 1; i < levels; ++i) {
        engine::spActor next(new engine::Actor());
        at->addChild(next);
        at = next.get();
    }
    if (bottom)
        *bottom = at;
    return top;
}

}  // namespace test_support
