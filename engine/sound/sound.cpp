#include "engine/sound/sound.h"

namespace engine {

Sound::~Sound() = default;

}  // namespace engine
