/*
 * Resamples interleaved 16-bit blocks through one libsoxr handle made in the constructor.
 * convert() and finish() share run(), which grows `out`, lets the library fill the new tail and
 * trims it to what was made. The handle keeps the filter's state, so blocks must come in order and
 * finish() last. Without a handle nothing is appended.
 */
#include "engine/sound/rate_converter.h"

#include <algorithm>
#include <cmath>

#include "engine/sound/soxr_library.h"

namespace engine {

RateConverter::RateConverter(int inputRate, int outputRate, int channels)
    : _ratio(double(outputRate) / double(std::max(inputRate, 1))), _channels(size_t(std::max(channels, 1))) {
    const SoxrLibrary& library = SoxrLibrary::instance();
    if (!library.ready()) {
        _error = library.error();
        return;
    }
    // Undithered, so that the same file always gives the same samples.
    soxr_io_spec_t io = library.soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
    io.flags |= SOXR_NO_DITHER;
    const soxr_quality_spec_t quality = library.soxr_quality_spec(SOXR_HQ, 0);
    soxr_error_t failed = nullptr;
    _soxr = library.soxr_create(double(inputRate), double(outputRate), unsigned(_channels), &failed, &io, &quality,
                                nullptr);
    if (failed || !_soxr) {
        _error = failed ? failed : "the resampler could not be made";
        if (_soxr)
            library.soxr_delete(_soxr);
        _soxr = nullptr;
    }
}

RateConverter::~RateConverter() {
    if (_soxr)
        SoxrLibrary::instance().soxr_delete(_soxr);
}

void RateConverter::convert(const int16_t* frames, size_t count, std::vector<int16_t>& out) {
    // run() takes null frames as the end of the input, and an empty vector's data() may be null,
    // so an empty block must not get there.
    if (count != 0)
        run(frames, count, out);
}

void RateConverter::finish(std::vector<int16_t>& out) { run(nullptr, 0, out); }

void RateConverter::run(const int16_t* frames, size_t count, std::vector<int16_t>& out) {
    if (!_soxr)
        return;
    // Null input tells the library that the input has ended; it then hands
    // out what its filter still holds, over as many calls as that takes.
    const size_t room = size_t(std::ceil(double(std::max<size_t>(count, 1024)) * _ratio)) + 64;
    size_t taken = 0;
    for (;;) {
        const size_t at = out.size();
        // Room is in frames, the vector in samples: from 22050 to 44100 Hz in stereo, 1024 frames
        // give 2048 + 64 = 2112 frames, so 4224 values are added.
        out.resize(at + room * _channels);
        size_t used = 0;
        size_t made = 0;
        const int16_t* input = frames ? frames + taken * _channels : nullptr;
        const soxr_error_t failed = SoxrLibrary::instance().soxr_process(_soxr, input, frames ? count - taken : 0,
                                                                         &used, out.data() + at, room, &made);
        out.resize(at + made * _channels);
        taken += used;
        if (failed)
            return;
        // A filled room may mean that more output waits, so a block ends only when its input is
        // used up and room was left over. When draining, a call that makes nothing is the end.
        if (frames ? taken >= count && made < room : made == 0)
            return;
    }
}

}  // namespace engine
