/*
 * Feeds one play's ring from a Vorbis decoder, a step at a time. step() first pushes leftovers
 * through flush(), opens the decoder if there is none, then decodes one more piece into _pending
 * and flushes again. True means there is more to do; by the time it returns false the ring has
 * been finished, be it by the end, a refusal or a cancelled ring.
 */
#include "engine/sound/streamed_play.h"

#include <cstdint>

#include "engine/sound/sound_log.h"
#include "engine/sound/vorbis_decoder.h"
#include "engine/sound/vorbis_decoding.h"

namespace engine {

StreamedPlay::StreamedPlay(std::shared_ptr<StreamedSource> source, std::shared_ptr<SampleRing> ring, bool looped)
    : _source(std::move(source)), _ring(std::move(ring)), _looped(looped) {}

StreamedPlay::~StreamedPlay() = default;

bool StreamedPlay::canStep() const { return _ring->isCancelled() || _ring->room() >= _ring->capacity() / 2; }

bool StreamedPlay::open() {
    _decoder = std::make_unique<VorbisDecoder>();
    // Only the next seconds are kept: any real length plays.
    DecodedAudio refusal;
    const std::vector<uint8_t>& bytes = *_source->encoded;
    if (_decoder->open(bytes.data(), bytes.size(), _source->target, streamedLimits(_source->target), refusal))
        return true;
    if (!_source->refusalLogged.exchange(true))
        sound::logFormattedError(refusal.messageFormat, (refusal.detail + _source->note).c_str());
    _decoder.reset();
    return false;
}

bool StreamedPlay::flush() {
    // A ring that takes 40000 of 65536 bytes leaves _pendingAt at 40000, and the next call goes on
    // with the other 25536.
    _pendingAt += _ring->write(_pending.data() + _pendingAt, _pending.size() - _pendingAt);
    if (_pendingAt < _pending.size())
        return false;
    _pending.clear();
    _pendingAt = 0;
    return true;
}

bool StreamedPlay::step() {
    if (_ring->isCancelled()) {
        abandon();
        return false;
    }
    // Leftovers go first, which keeps the samples in order and lets a sound that ends finish the
    // ring only after its last bytes are in.
    if (!flush())
        return true;
    if (!_decoder && !open()) {
        _ring->finish();
        return false;
    }
    if (_decoder->done()) {
        if (!_looped || !_madeAny) {
            _ring->finish();
            return false;
        }
        // Round again from the first sample.
        _decoder.reset();
        if (open())
            return true;
        _ring->finish();
        return false;
    }
    _decoder->decodeStep(_pending);
    _madeAny = _madeAny || !_pending.empty();
    flush();
    return true;
}

void StreamedPlay::abandon() {
    _ring->finish();
    _decoder.reset();
    _pending = {};
}

}  // namespace engine
