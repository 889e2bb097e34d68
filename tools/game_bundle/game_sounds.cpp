#include "tools/game_bundle/game_sounds.h"

#include <SDL2/SDL_audio.h>

#include <stdexcept>

#include "bundle/compiled_bundle.h"
#include "engine/sound/vorbis_decoding.h"
#include "tools/bundle_writer/bundle_items.h"
#include "tools/game_bundle/game_folder.h"

namespace game_bundle {

void addSound(GameFolder& folder, const std::string& path) {
    const std::string bytes = folder.read(path);
    // Decoded as the terminal decodes it for a common output format.
    const engine::SoundOutputFormat format{44100, AUDIO_S16SYS, 2};
    const engine::DecodedAudio decoded =
        engine::decodeVorbis(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), format);
    if (decoded.status != engine::DecodeStatus::Decoded)
        throw std::runtime_error(decoded.status == engine::DecodeStatus::NotVorbis
                                     ? "not an Ogg Vorbis sound"
                                     : "the Ogg Vorbis sound cannot be decoded");
    if (decoded.damaged)
        throw std::runtime_error("the Ogg Vorbis sound is damaged (decoding stopped early or skipped holes)");
    folder.add(bundle_writer::publishedSound(path, bytes));
}

void addBinary(GameFolder& folder, const std::string& path) {
    folder.add(bundle_writer::publishedItem(path, bundle::kResKindBinary, folder.read(path)));
}

}  // namespace game_bundle
