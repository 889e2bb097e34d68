/*
 * Runs one VorbisDecoder over a file's bytes and feeds the shared DecodedSamples. The decoder is
 * made in the first step(), on whichever thread calls it, and each step decodes one piece straight
 * into writeArea() and publishes it. A refused or cancelled decode ends in fail(), a completed one
 * in finish().
 */
#include "engine/sound/sound_decode.h"

#include <string>

#include "engine/sound/sound_log.h"
#include "engine/sound/sound_name_scope.h"
#include "engine/sound/vorbis_decoder.h"

namespace engine {

// `encoded` must not be null. _shared is declared before _data and _size, so they read from it
// after the move, and it keeps the bytes alive for the decode.
SoundDecode::SoundDecode(std::shared_ptr<const std::vector<uint8_t>> encoded, const SoundOutputFormat& target,
                         const DecodeLimits& limits, std::shared_ptr<DecodedSamples> samples)
    : _shared(std::move(encoded)),
      _data(_shared->data()),
      _size(_shared->size()),
      _target(target),
      _limits(limits),
      _samples(std::move(samples)),
      _note(sound::soundNameNote()) {}

SoundDecode::SoundDecode(const uint8_t* data, size_t size, const SoundOutputFormat& target,
                         const DecodeLimits& limits, std::shared_ptr<DecodedSamples> samples)
    : _data(data),
      _size(size),
      _target(target),
      _limits(limits),
      _samples(std::move(samples)),
      _note(sound::soundNameNote()) {}

SoundDecode::~SoundDecode() = default;

bool SoundDecode::open() {
    _decoder = std::make_unique<VorbisDecoder>();
    DecodedAudio refusal;
    if (!_decoder->open(_data, _size, _target, _limits, refusal)) {
        sound::logFormattedError(refusal.messageFormat, (refusal.detail + _note).c_str());
        return false;
    }
    // The samples must accept the total size before anything is decoded; a refusal is logged with
    // the byte count.
    if (!_samples->begin(_decoder->outputBytes(), _decoder->durationMs())) {
        sound::logFormattedError("Warning: sound too long to decode: %s\n",
                                 (std::to_string(_decoder->outputBytes()) + " bytes of samples" + _note).c_str());
        return false;
    }
    return true;
}

bool SoundDecode::step() {
    if (_samples->isComplete())
        return false;
    // A sound given up by its owner is decoded no further.
    if (_samples->isCancelled() || (!_decoder && !open())) {
        _samples->fail();
        return false;
    }
    // A decoder may be done straight after open(), and then nothing is published. Testing again
    // below lets the step that decodes the last piece also finish the samples.
    if (!_decoder->done())
        _samples->publish(_decoder->decodeStep(_samples->writeArea()));
    if (!_decoder->done())
        return true;
    _samples->finish(_decoder->damaged());
    return false;
}

void SoundDecode::runToEnd() {
    while (step()) {
    }
}

void SoundDecode::abandon() {
    // Samples already complete keep their outcome; only an unfinished decode is marked failed.
    if (!_samples->isComplete())
        _samples->fail();
}

}  // namespace engine
