/*
 * Unsubscribes through the event's own currentTarget and listenerId; does nothing without a
 * currentTarget.
 */
#include "engine/scene/event.h"

namespace engine {

void Event::removeListener() {
    if (currentTarget)
        currentTarget->removeEventListener(listenerId);
}

}  // namespace engine
