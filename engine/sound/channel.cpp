#include "engine/sound/channel.h"

namespace engine {

Channel::~Channel() = default;

// A free channel has forgotten its sound.
bool Channel::playsFor(const void* hookContext) const {
    const ChannelPlayDesc desc = getDesc();
    return desc.sound != nullptr && desc.hookContext == hookContext;
}

}  // namespace engine
