#include "tools/game_bundle/game_sounds.h"

#include <SDL2/SDL_audio.h>
#include <ogg/ogg.h>

#include <cstring>
#include <memory>
#include <set>
#include <stdexcept>

#include "bundle/compiled_bundle.h"
#include "engine/sound/vorbis_decoding.h"
#include "tools/bundle_writer/bundle_items.h"
#include "tools/game_bundle/game_folder.h"

namespace game_bundle {
namespace {

// Walks the Ogg pages from the first byte to the last with the framing
// library, which checks each page's checksum: the decoder plays a file cut
// short up to its last whole page without a word, so the end is checked
// here. std::runtime_error saying where the stream is damaged.
void checkOggPages(const std::string& bytes) {
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    const std::unique_ptr<ogg_sync_state, decltype(&ogg_sync_clear)> cleared(&sync, &ogg_sync_clear);
    char* buffer = ogg_sync_buffer(&sync, long(bytes.size()));
    std::memcpy(buffer, bytes.data(), bytes.size());
    ogg_sync_wrote(&sync, long(bytes.size()));
    std::set<long> open;
    bool ended = false;
    for (size_t at = 0; at < bytes.size();) {
        ogg_page page;
        const long taken = ogg_sync_pageseek(&sync, &page);
        if (taken == 0)
            throw std::runtime_error("the Ogg Vorbis sound is cut short: it ends inside the page at byte " +
                                     std::to_string(at));
        if (taken < 0)
            throw std::runtime_error("the Ogg Vorbis sound is damaged: no whole Ogg page with its checksum at byte " +
                                     std::to_string(at));
        if (ogg_page_bos(&page))
            open.insert(ogg_page_serialno(&page));
        if (ogg_page_eos(&page))
            ended = open.erase(ogg_page_serialno(&page)) != 0 || ended;
        at += size_t(taken);
    }
    if (!open.empty() || !ended)
        throw std::runtime_error("the Ogg Vorbis sound is cut short: its stream ends without its last page");
}

}  // namespace

void addSound(GameFolder& folder, const std::string& path) {
    const std::string bytes = folder.read(path);
    // Decoded to its end as the terminal decodes it for a common output
    // format, piece by piece: a game may stream a sound of any length.
    const engine::SoundOutputFormat format{44100, AUDIO_S16SYS, 2};
    const engine::DecodedAudio decoded =
        engine::checkVorbis(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), format);
    if (decoded.status == engine::DecodeStatus::NotVorbis) {
        if (bytes.rfind("OggS", 0) == 0 && bytes.find("\x01vorbis") != std::string::npos)
            throw std::runtime_error("the Ogg Vorbis sound's headers are damaged (the decoder says " +
                                     decoded.detail + ")");
        throw std::runtime_error("not an Ogg Vorbis sound");
    }
    if (decoded.status == engine::DecodeStatus::ChainChangesLayout)
        throw std::runtime_error("the Ogg Vorbis sound is a chained stream whose links change rate or channels (" +
                                 decoded.detail +
                                 "): the terminal plays a chain only when every link keeps the first one's rate and "
                                 "channels");
    if (decoded.status != engine::DecodeStatus::Decoded)
        throw std::runtime_error("the Ogg Vorbis sound cannot be decoded (" + decoded.detail + ")");
    if (decoded.damaged)
        throw std::runtime_error("the Ogg Vorbis sound is damaged (decoding stopped early or skipped holes)");
    checkOggPages(bytes);
    // Named as the terminal asks for it, with "ogg" after the name a script
    // gives; its length is the decoder's, every link of a chain counted.
    bundle_writer::BundleItem item = bundle_writer::publishedSound(nameAskedFor(path, ".ogg"), bytes);
    item.duration = uint32_t(decoded.durationMs);
    folder.add(std::move(item));
}

void addBinary(GameFolder& folder, const std::string& path) {
    folder.add(bundle_writer::publishedItem(path, bundle::kResKindBinary, folder.read(path)));
}

}  // namespace game_bundle
