/*
 * Decodes an in-memory Ogg Vorbis file to 16-bit samples. openMemory() points _source at the
 * caller's bytes and gives the decoder its address and the ogg_memory callbacks; after that each
 * ov_read in decodeSome() pulls input through them. decodeAll() only repeats decodeSome() and
 * moves the write position. _ended latches the end or a stop, so that only another openMemory()
 * starts a decode again.
 */
#include "engine/sound/ogg_stream.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace engine {
namespace {

// A damaged file may present a hole after every page; past this many the
// rest is taken to be noise and the decode stops.
constexpr int kMaxHoles = 1024;

}  // namespace

OggStream::OggStream() { reset(); }

OggStream::~OggStream() { close(); }

void OggStream::reset() {
    close();
    _source = OggMemorySource{};
    std::memset(&_file, 0, sizeof(_file));
    _info = nullptr;
    _section = 0;
    _lastError = 0;
}

bool OggStream::openMemory(const uint8_t* data, size_t size) {
    close();
    _section = 0;
    _decodedSection = -1;
    _holes = 0;
    _ended = false;
    // A null pointer gets size 0 whatever was passed, so the callbacks see an empty file.
    _source = OggMemorySource{data, data ? size : 0, 0};
    std::memset(&_file, 0, sizeof(_file));
    // The decoder keeps the address of _source until ov_clear, so this object must not move while
    // open.
    const int result = ov_open_callbacks(&_source, &_file, nullptr, 0, ogg_memory::callbacks());
    if (result < 0) {
        // The decoder has already released what it took for the failed open.
        _lastError = result;
        std::memset(&_file, 0, sizeof(_file));
        return false;
    }
    _open = true;
    ov_comment(&_file, -1);
    _info = ov_info(&_file, -1);
    if (!_info) {
        _lastError = OV_EBADHEADER;
        close();
        return false;
    }
    return true;
}

OggStream::Info OggStream::getInfo() {
    Info info;
    if (!_open || !_info)
        return info;
    info.sampleFrames = ov_pcm_total(&_file, -1);
    info.channels = _info->channels;
    info.rate = int(std::min<long>(_info->rate, INT_MAX));
    info.durationMs = ov_time_total(&_file, -1);
    return info;
}

OggStream::DecodeOutcome OggStream::decodeAll(uint8_t* buffer, size_t length) {
    DecodeOutcome outcome;
    // A read may give less than asked: with length 10000 and 4096 bytes returned, the next step
    // writes at buffer + 4096 with 5904 left.
    while (length > outcome.bytes && decodeSome(buffer + outcome.bytes, length - outcome.bytes, outcome)) {
    }
    return outcome;
}

bool OggStream::decodeSome(uint8_t* buffer, size_t length, DecodeOutcome& outcome) {
    if (!_open || !_info || _ended || length == 0)
        return false;
    // ov_read takes its length as an int, so a larger buffer is filled over several calls.
    const int request = int(std::min<size_t>(length, INT_MAX));
    for (;;) {
        const long got = ov_read(&_file, reinterpret_cast<char*>(buffer), request, &_section);
        if (got == 0) {
            _ended = true;
            return false;
        }
        // A hole reports a gap, after which reading can go on, so the loop asks again. The count
        // runs across calls for the whole decode: the 1025th hole ends it.
        if (got == OV_HOLE) {
            outcome.damaged = true;
            if (++_holes > kMaxHoles) {
                _ended = true;
                return false;
            }
            continue;
        }
        if (got < 0 || got > request) {
            _lastError = got < 0 ? int(got) : OV_EFAULT;
            outcome.damaged = true;
            _ended = true;
            return false;
        }
        // ov_read sets _section to the logical stream it read from. _decodedSection starts at -1,
        // so the first block is checked too, and later ones only when the stream changes.
        if (_section != _decodedSection) {
            // Samples of a logical stream with another layout cannot be
            // placed in this buffer; they are wiped and the decode ends.
            const vorbis_info* info = ov_info(&_file, _section);
            if (!info || info->channels != _info->channels || info->rate != _info->rate) {
                std::memset(buffer, 0, size_t(got));
                outcome.layoutChanged = true;
                _ended = true;
                return false;
            }
            _decodedSection = _section;
        }
        outcome.bytes += size_t(got);
        return true;
    }
}

void OggStream::close() {
    // ov_clear must run once per successful open; the flag makes a second close(), or one after a
    // failed open, harmless.
    if (_open) {
        ov_clear(&_file);
        _open = false;
    }
    _info = nullptr;
}

int64_t OggStream::getTimePosition() {
    if (!_open)
        return OV_EINVAL;
    // Tremor counts time in whole milliseconds, unlike the floating-point seconds of libvorbis;
    // the error above is negative, so it cannot pass for a position.
    return ov_time_tell(&_file);
}

const char* vorbisErrorName(int code) {
    switch (code) {
    case OV_FALSE: return "OV_FALSE";
    case OV_EOF: return "OV_EOF";
    case OV_HOLE: return "OV_HOLE";
    case OV_EREAD: return "OV_EREAD";
    case OV_EFAULT: return "OV_EFAULT";
    case OV_EIMPL: return "OV_EIMPL";
    case OV_EINVAL: return "OV_EINVAL";
    case OV_ENOTVORBIS: return "OV_ENOTVORBIS";
    case OV_EBADHEADER: return "OV_EBADHEADER";
    case OV_EVERSION: return "OV_EVERSION";
    case OV_ENOTAUDIO: return "OV_ENOTAUDIO";
    case OV_EBADPACKET: return "OV_EBADPACKET";
    case OV_EBADLINK: return "OV_EBADLINK";
    case OV_ENOSEEK: return "OV_ENOSEEK";
    default: return "unknown decoder error";
    }
}

}  // namespace engine
