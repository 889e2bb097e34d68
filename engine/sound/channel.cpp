#include "engine/sound/channel.h"

namespace engine {

Channel::~Channel() = default;

}  // namespace engine
