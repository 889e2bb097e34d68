#include "tools/game_bundle/game_sounds.h"

#include <SDL2/SDL_audio.h>

#include <array>
#include <set>
#include <stdexcept>

#include "bundle/compiled_bundle.h"
#include "engine/sound/vorbis_decoding.h"
#include "tools/bundle_writer/bundle_items.h"
#include "tools/game_bundle/game_folder.h"

namespace game_bundle {
namespace {

// The checksum of an Ogg page: CRC-32 of polynomial 0x04C11DB7, not
// reflected, from 0, over the page with its checksum field as 0.
uint32_t oggChecksum(const std::string& bytes, size_t begin, size_t end) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t r = i << 24;
            for (int b = 0; b < 8; ++b)
                r = r & 0x80000000u ? r << 1 ^ 0x04C11DB7u : r << 1;
            t[i] = r;
        }
        return t;
    }();
    uint32_t crc = 0;
    for (size_t i = begin; i < end; ++i) {
        const uint8_t byte = i >= begin + 22 && i < begin + 26 ? 0 : uint8_t(bytes[i]);
        crc = crc << 8 ^ table[(crc >> 24 ^ byte) & 0xFF];
    }
    return crc;
}

// Walks the Ogg pages from the first byte to the last: the decoder plays a
// file cut short up to its last whole page without a word, so the end is
// checked here. std::runtime_error saying where the stream is damaged.
void checkOggPages(const std::string& bytes) {
    const auto u8 = [&](size_t at) { return uint32_t(uint8_t(bytes[at])); };
    std::set<uint32_t> open;
    bool ended = false;
    size_t at = 0;
    while (at < bytes.size()) {
        const std::string where = "the page at byte " + std::to_string(at);
        if (bytes.size() - at < 27)
            throw std::runtime_error("the Ogg Vorbis sound is cut short: it ends inside " + where);
        if (bytes.compare(at, 4, "OggS") != 0)
            throw std::runtime_error("the Ogg Vorbis sound is damaged: no Ogg page at byte " + std::to_string(at));
        if (at + 27 + u8(at + 26) > bytes.size())
            throw std::runtime_error("the Ogg Vorbis sound is cut short: it ends inside " + where);
        size_t body = 0;
        for (uint32_t s = 0; s < u8(at + 26); ++s)
            body += u8(at + 27 + s);
        const size_t end = at + 27 + u8(at + 26) + body;
        if (end > bytes.size())
            throw std::runtime_error("the Ogg Vorbis sound is cut short: it ends inside " + where);
        const uint32_t stored = u8(at + 22) | u8(at + 23) << 8 | u8(at + 24) << 16 | u8(at + 25) << 24;
        if (oggChecksum(bytes, at, end) != stored)
            throw std::runtime_error("the Ogg Vorbis sound is damaged: " + where + " fails its checksum");
        const uint32_t serial = u8(at + 14) | u8(at + 15) << 8 | u8(at + 16) << 16 | u8(at + 17) << 24;
        if (u8(at + 5) & 0x02)
            open.insert(serial);
        if (u8(at + 5) & 0x04)
            ended = open.erase(serial) != 0 || ended;
        at = end;
    }
    if (!open.empty() || !ended)
        throw std::runtime_error("the Ogg Vorbis sound is cut short: its stream ends without its last page");
}

}  // namespace

void addSound(GameFolder& folder, const std::string& path) {
    const std::string bytes = folder.read(path);
    // Decoded whole as the terminal decodes it for a common output format.
    const engine::SoundOutputFormat format{44100, AUDIO_S16SYS, 2};
    const engine::DecodedAudio decoded =
        engine::decodeVorbis(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), format);
    if (decoded.status == engine::DecodeStatus::NotVorbis) {
        if (bytes.rfind("OggS", 0) == 0 && bytes.find("\x01vorbis") != std::string::npos)
            throw std::runtime_error("the Ogg Vorbis sound's headers are damaged (the decoder says " +
                                     decoded.detail + ")");
        throw std::runtime_error("not an Ogg Vorbis sound");
    }
    if (decoded.status != engine::DecodeStatus::Decoded)
        throw std::runtime_error("the Ogg Vorbis sound cannot be decoded (" + decoded.detail + ")");
    if (decoded.damaged)
        throw std::runtime_error("the Ogg Vorbis sound is damaged (decoding stopped early or skipped holes)");
    checkOggPages(bytes);
    folder.add(bundle_writer::publishedSound(path, bytes));
}

void addBinary(GameFolder& folder, const std::string& path) {
    folder.add(bundle_writer::publishedItem(path, bundle::kResKindBinary, folder.read(path)));
}

}  // namespace game_bundle
