/*
 * Turns the weak handles that scripts hold into references, checking at each call that the owner
 * lives and, for track entries, that the entry is still the same one.
 */
#include "lua/spine/spine_wrappers.h"

#include <stdexcept>

namespace lua::spine {

rt::Animation& AnimationRef::get() const {
    if (owner.expired() || !animation)
        throw std::runtime_error("the animation's skeleton data is gone");
    return *animation;
}

rt::TrackEntry& TrackEntryRef::get() const {
    if (owner.expired() || !entry)
        throw std::runtime_error("the track entry's animation state is gone");
    // Being in use is not enough: an entry that was reused is in use again, under another
    // generation.
    if (!entry->isInUse() || entry->getGeneration() != generation)
        throw std::runtime_error("the track entry has ended");
    return *entry;
}

}  // namespace lua::spine
