/*
 * Keeps the sound player in StreamPlayer's static slot, where frameUpdate() and release() find it
 * again.
 */
#include "engine/stream/stream_service.h"

#include <memory>

#include "engine/sound/sound_player.h"
#include "engine/stream/stream_player.h"

namespace engine {

void StreamService::start(const Setup&) { StreamPlayer::setSoundPlayer(std::make_shared<SoundPlayer>()); }

void StreamService::frameUpdate() {
    if (const std::shared_ptr<SoundPlayer> player = StreamPlayer::soundPlayer())
        player->update();
}

void StreamService::release() {
    // Goes first: if this was the last reference, the stream threads are joined before the sound
    // player stops.
    StreamPlayer::dropInstance();
    if (const std::shared_ptr<SoundPlayer> player = StreamPlayer::soundPlayer())
        player->stop();
    StreamPlayer::setSoundPlayer(nullptr);
}

}  // namespace engine
