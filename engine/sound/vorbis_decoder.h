#pragma once
// The decode of one Ogg Vorbis file held in memory, a step at a time, into
// interleaved samples of a given output format: opening reads the chain's
// headers and fixes the exact size of the result, every step then decodes,
// mixes, resamples and converts the next piece and writes it after the last.
// A sound decoded off the main thread is made so, piece by piece, while
// its first part already plays.
//
// A chained file (links joined one after another) plays every link in
// order, when all keep the first link's rate and channel count; a link of
// several logical streams at once plays its first Vorbis stream; 3 to 8
// channels are mixed to stereo in Vorbis's channel order (vorbis_downmix.h).
// Every link fills its announced length, silence standing in for what it
// does not deliver. Pure: it logs nothing and touches no device.
#include <SDL2/SDL_audio.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/sound/ogg_links.h"
#include "engine/sound/ogg_stream.h"
#include "engine/sound/rate_converter.h"
#include "engine/sound/sound_output_format.h"
#include "engine/sound/vorbis_decoding.h"

namespace engine {

class VorbisDecoder {
public:
    // Input frames decoded by one step.
    static constexpr size_t kStepFrames = 16384;

    VorbisDecoder();
    ~VorbisDecoder();
    VorbisDecoder(const VorbisDecoder&) = delete;
    VorbisDecoder& operator=(const VorbisDecoder&) = delete;

    // Reads the headers of the bytes (which must outlive the decoder). False
    // with the refusal (status, format and detail) when they cannot be
    // played into the target.
    bool open(const uint8_t* bytes, size_t size, const SoundOutputFormat& target, const DecodeLimits& limits,
              DecodedAudio& refusal);

    // Of the opened file: the exact size of the whole result and the length
    // that its headers announce, all links together.
    size_t outputBytes() const { return _outputBytes; }
    int32_t durationMs() const { return _durationMs; }

    // Decodes the next piece into `out`, the start of the result's bytes not
    // written yet (outputBytes() minus what earlier steps wrote, at least):
    // the bytes written. Returns 0 only once the whole result is written.
    size_t decodeStep(uint8_t* out);
    // The same, appending the piece to `out` instead: for a decode that
    // keeps only the next few seconds, never the whole result.
    size_t decodeStep(std::vector<uint8_t>& out);
    bool done() const { return _written >= _outputBytes; }
    // Decoding stopped early, skipped holes or lost a link.
    bool damaged() const { return _damaged; }

private:
    struct Link;

    bool openLink();
    // Frames of the played layout at the file's rate into _played.
    void readFrames();
    size_t emit(const int16_t* samples, size_t frames, uint8_t* out);
    // Writes length bytes (zeros when bytes is null) after what this step
    // has made: at out, or appended to _appendTo when that is set.
    void put(const uint8_t* bytes, size_t length, uint8_t* out);

    SoundOutputFormat _target;
    std::vector<Link> _links;
    size_t _linkIndex = 0;
    std::unique_ptr<OggStream> _stream;
    int64_t _linkFramesLeft = 0;
    bool _linkOpenTried = true;  // the first link's decoder comes open
    int _channels = 0;        // of the file
    int _playedChannels = 0;  // after the mix to stereo
    int _rate = 0;
    std::unique_ptr<RateConverter> _resampler;
    bool _flushed = false;
    SDL_AudioCVT _layout{};
    bool _convertsLayout = false;
    size_t _outputBytes = 0;
    size_t _written = 0;
    size_t _stepMade = 0;
    std::vector<uint8_t>* _appendTo = nullptr;
    int32_t _durationMs = 0;
    bool _damaged = false;
    std::vector<uint8_t> _decoded;
    std::vector<int16_t> _resampled;
    std::vector<uint8_t> _converted;
};

}  // namespace engine
