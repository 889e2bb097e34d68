/*
 * Decodes a chain of Vorbis links held in memory into a result whose byte count is fixed before
 * the first sample is made. open() measures and checks the links, keeps the first one's stream and
 * sets up the converters. Each decodeStep() then takes frames from readFrames(), passes them
 * through the rate converter when the rates differ, and hands them to emit(), which converts the
 * layout and writes through put(). _linkFramesLeft counts the input due from a link, _written the
 * output made; the end is cut or zero-filled so that _written meets _outputBytes. Steps need a
 * successful open() first.
 */
#include "engine/sound/vorbis_decoder.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/sound/ogg_demux.h"
#include "engine/sound/vorbis_downmix.h"

namespace engine {
namespace {

// Each format has a single %s, filled with the refusal's detail by whoever logs it; a second
// placeholder would have no argument.
constexpr const char* kOpenFailed = "Warning: failed to open ogg vorbis data: %s\n";
constexpr const char* kBadStream = "Warning: bad ogg vorbis stream: %s\n";
constexpr const char* kChainChanges = "Warning: chained ogg vorbis stream changes its rate or channels: %s\n";
constexpr const char* kBuildConvertFailed = "Warning: failed audio build convert: %s\n";
constexpr const char* kTooLong = "Warning: sound too long to decode: %s\n";

bool refuse(DecodedAudio& refusal, DecodeStatus status, const char* format, std::string detail) {
    refusal = DecodedAudio();
    refusal.status = status;
    refusal.messageFormat = format;
    refusal.detail = std::move(detail);
    return false;
}

std::string layoutText(const OggStream::Info& info) {
    return std::to_string(info.rate) + " Hz, " + std::to_string(info.channels) +
           (info.channels == 1 ? " channel" : " channels");
}

}  // namespace

// One link of the chain as the decoder announces it.
struct VorbisDecoder::Link {
    // Points into the caller's bytes, or into demuxed when that was filled. Moving a Link keeps
    // demuxed's buffer and so the pointer; a copy would still point into the original's buffer.
    const uint8_t* data = nullptr;
    size_t size = 0;
    // The pages of its first Vorbis stream, when it carries several streams.
    std::vector<uint8_t> demuxed;
    OggStream::Info info;
};

VorbisDecoder::VorbisDecoder() = default;

VorbisDecoder::~VorbisDecoder() = default;

// The first link's layout holds for the whole chain: a link of another rate
// or channel count is refused by name, since its samples cannot follow the
// first link's in one sound. A later link that does not open is damage, and
// plays as silence for no length.
bool VorbisDecoder::open(const uint8_t* bytes, size_t size, const SoundOutputFormat& target,
                         const DecodeLimits& limits, DecodedAudio& refusal) {
    _target = target;
    const std::vector<OggLink> found = oggLinks(bytes, size);
    int64_t sampleFrames = 0;
    int64_t durationMs = 0;
    for (size_t i = 0; i < found.size(); ++i) {
        Link link;
        link.data = bytes + found[i].offset;
        link.size = found[i].size;
        if (firstVorbisStreamPages(link.data, link.size, link.demuxed)) {
            link.data = link.demuxed.data();
            link.size = link.demuxed.size();
        }
        auto stream = std::make_unique<OggStream>();
        if (!stream->openMemory(link.data, link.size)) {
            if (i == 0)
                return refuse(refusal, DecodeStatus::NotVorbis, kOpenFailed, vorbisErrorName(stream->lastError()));
            _damaged = true;
            continue;
        }
        link.info = stream->getInfo();
        const OggStream::Info& info = link.info;
        if (info.sampleFrames < 0)
            return refuse(refusal, DecodeStatus::BadStream, kBadStream, "no length");
        if (info.channels <= 0 || info.channels > 255 || info.rate <= 0)
            return refuse(refusal, DecodeStatus::BadStream, kBadStream, "no channel layout");
        if (!_links.empty()) {
            const OggStream::Info& first = _links.front().info;
            if (info.channels != first.channels || info.rate != first.rate)
                return refuse(refusal, DecodeStatus::ChainChangesLayout, kChainChanges,
                              "link " + std::to_string(i + 1) + " of " + std::to_string(found.size()) + " is " +
                                  layoutText(info) + ", the first " + layoutText(first));
        }
        // Compared by subtraction, since the sum itself could overflow; both counts are known not
        // to be negative here.
        if (info.sampleFrames > INT64_MAX - sampleFrames)
            return refuse(refusal, DecodeStatus::TooLong, kTooLong, "a chain of more sample frames than can be counted");
        sampleFrames += info.sampleFrames;
        durationMs = std::min(durationMs + std::max<int64_t>(info.durationMs, 0), int64_t(INT32_MAX));
        // The first link's decoder stays open: a file of one link is opened once.
        if (_links.empty())
            _stream = std::move(stream);
        _links.push_back(std::move(link));
    }

    const OggStream::Info& layout = _links.front().info;
    _channels = layout.channels;
    _rate = layout.rate;
    if (_channels > kMostVorbisRoles)
        return refuse(refusal, DecodeStatus::Unconvertible, kBuildConvertFailed,
                      std::to_string(_channels) + " channels, of which Vorbis gives roles to at most " +
                          std::to_string(kMostVorbisRoles));
    // Vorbis's surround layouts are mixed to stereo here, the converter
    // taking them in an order of its own.
    _playedChannels = mixesToStereo(_channels) ? 2 : _channels;
    // Both values are divisors further down, so zero must be refused before the limit is worked
    // out.
    if (target.frequency <= 0 || target.bytesPerFrame() == 0)
        return refuse(refusal, DecodeStatus::Unconvertible, kBuildConvertFailed, "no output format");
    // The rate first, in the file's own channels; then the layout and the
    // sample format at the output's rate.
    if (_rate != target.frequency) {
        _resampler = std::make_unique<RateConverter>(_rate, target.frequency, _playedChannels);
        if (!_resampler->error().empty())
            return refuse(refusal, DecodeStatus::Unconvertible, kBuildConvertFailed, _resampler->error());
    }
    // The same rate on both sides leaves only sample format and channel count to convert, so the
    // number of frames stays. SDL returns 0 when nothing has to change, and emit() then passes the
    // samples on directly.
    const int built = SDL_BuildAudioCVT(&_layout, AUDIO_S16LSB, Uint8(_playedChannels), target.frequency,
                                        target.format, target.channels, target.frequency);
    if (built < 0)
        return refuse(refusal, DecodeStatus::Unconvertible, kBuildConvertFailed, SDL_GetError());
    _convertsLayout = built == 1;

    // The announced length at the output's rate, whole frames.
    const size_t frameBytes = target.bytesPerFrame();
    // In doubles, because frames times frequency could overflow an integer. For example, 100000
    // frames at 44100 Hz give 108843.54 at 48000 Hz, rounded to 108844, which at 4 bytes a frame
    // makes _outputBytes 435376.
    const double outFrames = _rate == target.frequency
                                 ? double(sampleFrames)
                                 : std::round(double(sampleFrames) * double(target.frequency) / double(_rate));
    const size_t mostFrames = limits.maxOutputBytes / frameBytes;
    if (outFrames > double(mostFrames))
        return refuse(refusal, DecodeStatus::TooLong, kTooLong,
                      std::to_string(sampleFrames) + " sample frames at " + std::to_string(_rate) +
                          " Hz, over the limit of " +
                          (limits.streamed ? "a streamed sound: " : "a sound decoded whole: ") +
                          std::to_string(mostFrames) + " sample frames at the output's " +
                          std::to_string(target.frequency) + " Hz (" + std::to_string(limits.maxOutputBytes >> 20) +
                          " MB of samples, " + std::to_string(mostFrames / size_t(target.frequency)) + " s)" +
                          (limits.streamed ? "" : "; a streamed sound has no such limit"));
    _outputBytes = size_t(outFrames) * frameBytes;
    _durationMs = int32_t(durationMs);
    _linkIndex = 0;
    _linkFramesLeft = _links.front().info.sampleFrames;
    return true;
}

bool VorbisDecoder::openLink() {
    const Link& link = _links[_linkIndex];
    _stream = std::make_unique<OggStream>();
    if (_stream->openMemory(link.data, link.size))
        return true;
    _stream.reset();
    _damaged = true;
    return false;
}

void VorbisDecoder::readFrames() {
    // One call stays within one link: 40000 frames come as 16384, 16384 and 7232, and the next
    // link starts with the call after.
    const int64_t frames = std::min<int64_t>(int64_t(kStepFrames), _linkFramesLeft);
    const size_t frameBytes = size_t(2) * size_t(_channels);
    // Zero-filled: what a link does not deliver up to its announced length
    // plays as silence, and the next link starts where it was announced to.
    _decoded.assign(size_t(frames) * frameBytes, 0);
    // One try per link: if openLink() fails, _stream stays null and the link's remaining calls
    // give zeros, without opening it again each time.
    if (!_stream && !_linkOpenTried && frames > 0) {
        _linkOpenTried = true;
        openLink();
    }
    if (_stream) {
        OggStream::DecodeOutcome outcome;
        while (outcome.bytes < _decoded.size() &&
               _stream->decodeSome(_decoded.data() + outcome.bytes, _decoded.size() - outcome.bytes, outcome)) {
        }
        _damaged = _damaged || outcome.damaged || outcome.layoutChanged;
    }
    _linkFramesLeft -= frames;
    // On to the next link that has frames.
    while (_linkFramesLeft <= 0 && _linkIndex < _links.size()) {
        // The next stream is opened only when its frames are wanted, so the steps hold at most one
        // open. Once _linkIndex reaches the link count, decodeStep() goes on to the rate
        // converter's tail.
        _stream.reset();
        _linkOpenTried = false;
        if (++_linkIndex < _links.size())
            _linkFramesLeft = _links[_linkIndex].info.sampleFrames;
    }
    // The mix works in place with the stereo result at the front: for 6 channels, 16384 frames
    // shrink from 196608 to 65536 bytes, and the resize drops the rest.
    if (_playedChannels != _channels)
        mixToStereo(reinterpret_cast<int16_t*>(_decoded.data()), size_t(frames), _channels);
    _decoded.resize(size_t(frames) * size_t(2) * size_t(_playedChannels));
}

void VorbisDecoder::put(const uint8_t* bytes, size_t length, uint8_t* out) {
    if (_appendTo) {
        if (bytes)
            _appendTo->insert(_appendTo->end(), bytes, bytes + length);
        else
            _appendTo->resize(_appendTo->size() + length, 0);
    } else if (bytes) {
        std::memcpy(out + _stepMade, bytes, length);
    } else {
        std::memset(out + _stepMade, 0, length);
    }
    // The two counters move together: _stepMade is the offset within this step's output, _written
    // the place in the whole result, by which done() and emit() tell what is left.
    _stepMade += length;
    _written += length;
}

size_t VorbisDecoder::emit(const int16_t* samples, size_t frames, uint8_t* out) {
    const size_t room = _outputBytes - _written;
    const size_t bytes = frames * size_t(2) * size_t(_playedChannels);
    const uint8_t* result = reinterpret_cast<const uint8_t*>(samples);
    size_t length = bytes;
    if (_convertsLayout && bytes != 0) {
        // SDL packs the converter's fields; they are read by value.
        const int multiplier = _layout.len_mult;
        // SDL converts in place and may need more space than the input on the way, so the buffer
        // is len_mult times as long.
        _converted.resize(bytes * size_t(std::max(multiplier, 1)));
        std::memcpy(_converted.data(), samples, bytes);
        _layout.buf = _converted.data();
        _layout.len = int(bytes);
        if (SDL_ConvertAudio(&_layout) < 0) {
            // Silence in its place: the rest of the sound keeps its time.
            _damaged = true;
            // len_ratio is the output's size over the input's: 16-bit mono to stereo floats gives
            // 4, so 1000 bytes that fail become 4000 zeros, room permitting.
            length = std::min(room, size_t(double(bytes) * _layout.len_ratio));
            put(nullptr, length, out);
            return length;
        }
        result = _converted.data();
        const int converted = _layout.len_cvt;
        length = size_t(std::max(converted, 0));
    }
    // Should the rate converter make more frames than open() announced, the surplus is cut here;
    // otherwise the write could run past the caller's buffer.
    length = std::min(length, room);
    if (length != 0)
        put(result, length, out);
    return length;
}

size_t VorbisDecoder::decodeStep(std::vector<uint8_t>& out) {
    // put() looks at _appendTo before out, so the null passed below is never written to. Clearing
    // it afterwards lets a later call use a real buffer.
    _appendTo = &out;
    const size_t made = decodeStep(nullptr);
    _appendTo = nullptr;
    return made;
}

size_t VorbisDecoder::decodeStep(uint8_t* out) {
    _stepMade = 0;
    // A pass can make nothing, as with a link of no frames, so it goes round until there are
    // bytes. The loop ends because each pass uses up link frames or a link, flushes once, or fills
    // what is missing.
    while (!done()) {
        size_t made = 0;
        if (_linkIndex < _links.size()) {
            readFrames();
            const auto* samples = reinterpret_cast<const int16_t*>(_decoded.data());
            const size_t frames = _decoded.size() / (size_t(2) * size_t(_playedChannels));
            if (_resampler) {
                _resampled.clear();
                // One converter serves all links, which open() held to one rate; finish() comes
                // only after the last of them.
                _resampler->convert(samples, frames, _resampled);
                made = emit(_resampled.data(), _resampled.size() / size_t(_playedChannels), out);
            } else {
                made = emit(samples, frames, out);
            }
        } else if (_resampler && !_flushed) {
            // The tail is asked for once; if it falls short, a later pass reaches the fill below.
            _flushed = true;
            _resampled.clear();
            _resampler->finish(_resampled);
            made = emit(_resampled.data(), _resampled.size() / size_t(_playedChannels), out);
        } else {
            // The converter's rounding may leave the last frames unmade.
            made = _outputBytes - _written;
            // done() is false here, so made is above zero and this write completes the result.
            put(nullptr, made, out);
        }
        if (made != 0)
            return made;
    }
    return 0;
}

}  // namespace engine
