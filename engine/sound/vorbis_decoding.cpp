#include "engine/sound/vorbis_decoding.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

#include "engine/sound/ogg_links.h"
#include "engine/sound/ogg_stream.h"
#include "engine/sound/vorbis_downmix.h"

namespace engine {
namespace {

constexpr const char* kOpenFailed = "Warning: failed to open ogg vorbis data: %s\n";
constexpr const char* kBadStream = "Warning: bad ogg vorbis stream: %s\n";
constexpr const char* kChainChanges = "Warning: chained ogg vorbis stream changes its rate or channels: %s\n";
constexpr const char* kBuildConvertFailed = "Warning: failed audio build convert: %s\n";
constexpr const char* kTooLong = "Warning: sound too long to decode: %s\n";
constexpr const char* kConvertFailed = "Warning: failed audio convert: %s\n";

DecodedAudio refuse(DecodeStatus status, const char* format, std::string detail) {
    DecodedAudio result;
    result.status = status;
    result.messageFormat = format;
    result.detail = std::move(detail);
    return result;
}

std::string layoutText(const OggStream::Info& info) {
    return std::to_string(info.rate) + " Hz, " + std::to_string(info.channels) +
           (info.channels == 1 ? " channel" : " channels");
}

// One link of the chain as the decoder announces it.
struct Link {
    OggLink bytes;
    OggStream::Info info;
};

// What the whole chain announces: the links that open, in order, and their
// sums. A later link that does not open is damage, and is left out.
struct Chain {
    std::vector<Link> links;
    // The first link's decoder, still open: a file of one link is opened once.
    std::unique_ptr<OggStream> first;
    int64_t sampleFrames = 0;
    int64_t durationMs = 0;
    bool damaged = false;
};

// The first link's layout holds for the whole chain: a link of another
// rate or channel count is refused by name, since its samples cannot follow
// the first link's in one buffer.
bool readChain(const uint8_t* bytes, size_t size, Chain& chain, DecodedAudio& refusal) {
    const std::vector<OggLink> found = oggLinks(bytes, size);
    for (size_t i = 0; i < found.size(); ++i) {
        auto stream = std::make_unique<OggStream>();
        if (!stream->openMemory(bytes + found[i].offset, found[i].size)) {
            if (i == 0) {
                refusal = refuse(DecodeStatus::NotVorbis, kOpenFailed, vorbisErrorName(stream->lastError()));
                return false;
            }
            chain.damaged = true;
            continue;
        }
        const OggStream::Info info = stream->getInfo();
        if (info.sampleFrames < 0) {
            refusal = refuse(DecodeStatus::BadStream, kBadStream, "no length");
            return false;
        }
        if (info.channels <= 0 || info.channels > 255 || info.rate <= 0) {
            refusal = refuse(DecodeStatus::BadStream, kBadStream, "no channel layout");
            return false;
        }
        if (!chain.links.empty()) {
            const OggStream::Info& first = chain.links.front().info;
            if (info.channels != first.channels || info.rate != first.rate) {
                refusal = refuse(DecodeStatus::ChainChangesLayout, kChainChanges,
                                 "link " + std::to_string(i + 1) + " of " + std::to_string(found.size()) + " is " +
                                     layoutText(info) + ", the first " + layoutText(first));
                return false;
            }
        }
        if (info.sampleFrames > INT64_MAX - chain.sampleFrames) {
            refusal = refuse(DecodeStatus::TooLong, kTooLong, "a chain of more sample frames than can be counted");
            return false;
        }
        chain.sampleFrames += info.sampleFrames;
        chain.durationMs = std::min(chain.durationMs + std::max<int64_t>(info.durationMs, 0), int64_t(INT32_MAX));
        chain.links.push_back({found[i], info});
        if (i == 0)
            chain.first = std::move(stream);
    }
    return true;
}

}  // namespace

DecodedAudio decodeVorbis(const uint8_t* bytes, size_t size, const SoundOutputFormat& target,
                          const DecodeLimits& limits) {
    Chain chain;
    DecodedAudio refusal;
    if (!readChain(bytes, size, chain, refusal))
        return refusal;
    const OggStream::Info& layout = chain.links.front().info;
    if (layout.channels > kMostVorbisRoles)
        return refuse(DecodeStatus::Unconvertible, kBuildConvertFailed,
                      std::to_string(layout.channels) + " channels, of which Vorbis gives roles to at most " +
                          std::to_string(kMostVorbisRoles));
    // Vorbis's surround layouts are mixed to stereo here, the converter
    // taking them in an order of its own.
    const int playedChannels = mixesToStereo(layout.channels) ? 2 : layout.channels;

    SDL_AudioCVT converter;
    if (SDL_BuildAudioCVT(&converter, AUDIO_S16LSB, Uint8(playedChannels), layout.rate, target.format,
                          target.channels, target.frequency) < 0)
        return refuse(DecodeStatus::Unconvertible, kBuildConvertFailed, SDL_GetError());

    // The decoded bytes must fit SDL's int length, and the conversion buffer
    // (the multiplier times as large) must fit the limit.
    const size_t frameBytes = size_t(2) * size_t(layout.channels);
    const size_t playedFrameBytes = size_t(2) * size_t(playedChannels);
    const size_t multiplier = size_t(std::max(converter.len_mult, 1));
    const size_t maxDecoded = std::min<size_t>(size_t(INT_MAX), limits.maxOutputBytes / multiplier);
    if (uint64_t(chain.sampleFrames) > maxDecoded / frameBytes)
        return refuse(DecodeStatus::TooLong, kTooLong, std::to_string(chain.sampleFrames) + " sample frames");
    const size_t byteCount = size_t(chain.sampleFrames) * frameBytes;
    const size_t playedBytes = size_t(chain.sampleFrames) * playedFrameBytes;

    // Zero-filled: what a link does not deliver up to its announced length
    // plays as silence, and the next link starts where it was announced to.
    std::vector<uint8_t> buffer(std::max(byteCount, playedBytes * multiplier), 0);
    bool damaged = chain.damaged;
    size_t at = 0;
    for (const Link& link : chain.links) {
        const size_t linkBytes = size_t(link.info.sampleFrames) * frameBytes;
        std::unique_ptr<OggStream> stream = std::move(chain.first);
        if (!stream) {
            stream = std::make_unique<OggStream>();
            if (!stream->openMemory(bytes + link.bytes.offset, link.bytes.size))
                stream.reset();
        }
        if (stream) {
            const OggStream::DecodeOutcome outcome = stream->decodeAll(buffer.data() + at, linkBytes);
            damaged = damaged || outcome.damaged || outcome.layoutChanged;
        } else {
            damaged = true;
        }
        at += linkBytes;
    }
    if (playedChannels != layout.channels)
        mixToStereo(reinterpret_cast<int16_t*>(buffer.data()), size_t(chain.sampleFrames), layout.channels);

    converter.buf = buffer.data();
    converter.len = int(playedBytes);
    if (playedBytes != 0 && SDL_ConvertAudio(&converter) < 0)
        return refuse(DecodeStatus::ConvertFailed, kConvertFailed, SDL_GetError());
    const size_t converted = playedBytes != 0 ? size_t(std::max(converter.len_cvt, 0)) : 0;
    buffer.resize(std::min(converted, buffer.size()));
    buffer.shrink_to_fit();

    DecodedAudio result;
    result.status = DecodeStatus::Decoded;
    result.data = std::move(buffer);
    result.durationMs = int32_t(chain.durationMs);
    result.damaged = damaged;
    return result;
}

}  // namespace engine
