#include "engine/sound/stream_resampler.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// The Kaiser window's shape: its side lobes lie below -85 dB.
constexpr double kBeta = 8.6;
// The band kept, as a share of the lower rate's Nyquist frequency: the
// window's transition band ends just below it.
constexpr double kPassBand = 0.9;

// The modified Bessel function of the first kind, order 0 (its series).
double besselI0(double x) {
    double sum = 1, term = 1;
    for (int k = 1; k < 50; ++k) {
        term *= (x / (2 * k)) * (x / (2 * k));
        sum += term;
        if (term < sum * 1e-17)
            break;
    }
    return sum;
}

}  // namespace

StreamResampler::StreamResampler(int outputRate, int channels)
    : _outputRate(outputRate), _channels(std::max(channels, 1)) {
    // The frames before the first are silence, so the first one can be
    // interpolated around like every other.
    _frames.assign(size_t(kSide - 1) * size_t(_channels), 0.0f);
    _position = uint64_t(kSide - 1) << kFractionBits;
}

void StreamResampler::startRate(int rate) {
    _rate = rate;
    // The cut-off, in cycles per input frame: below the input's Nyquist
    // frequency, and below the output's when the rate comes down.
    const double cutoff = 0.5 * kPassBand * std::min(1.0, double(_outputRate) / rate);
    _kernel.assign(size_t(kPhases + 1) * kTaps, 0.0f);
    const double windowNorm = besselI0(kBeta);
    std::vector<double> taps(kTaps);
    for (int p = 0; p <= kPhases; ++p) {
        const double fraction = double(p) / kPhases;
        float* row = &_kernel[size_t(p) * kTaps];
        double sum = 0;
        for (int j = 0; j < kTaps; ++j) {
            // Tap j weighs the frame j - (kSide - 1) after the position's.
            const double x = double(j - (kSide - 1)) - fraction;
            const double u = x / kSide;
            const double window = std::fabs(u) >= 1 ? 0 : besselI0(kBeta * std::sqrt(1 - u * u)) / windowNorm;
            const double arg = 2 * M_PI * cutoff * x;
            const double sinc = x == 0 ? 2 * cutoff : std::sin(arg) / (M_PI * x);
            taps[size_t(j)] = sinc * window;
            sum += taps[size_t(j)];
        }
        // Every fraction passes a constant unchanged.
        for (int j = 0; j < kTaps; ++j)
            row[j] = float(taps[size_t(j)] / sum);
    }
    // 1 % of the step in kGlideSeconds of output.
    _glide = std::max<uint64_t>(1, uint64_t(double(stepFor(1.0)) * 0.01 / (kGlideSeconds * _outputRate)));
}

uint64_t StreamResampler::stepFor(double speed) const {
    const double held = std::clamp(speed, kSlowest, kFastest);
    return uint64_t(std::llround(std::ldexp(double(_rate) * held / _outputRate, kFractionBits)));
}

double StreamResampler::speed() const {
    if (_rate == 0)
        return 1.0;
    return std::ldexp(double(_step), -kFractionBits) * _outputRate / _rate;
}

void StreamResampler::convert(const float* frames, size_t count, int rate, double speed, std::vector<float>& out) {
    if (count == 0 || rate < kLowestRate || rate > kHighestRate)
        return;
    const bool newRate = rate != _rate;
    if (newRate)
        startRate(rate);
    _targetStep = stepFor(speed);
    // A new rate is a new stream (or the first): its speed is taken at once.
    if (newRate)
        _step = _targetStep;
    const size_t channels = size_t(_channels);
    _frames.insert(_frames.end(), frames, frames + count * channels);
    const size_t available = _frames.size() / channels;
    for (;;) {
        const size_t frame = size_t(_position >> kFractionBits);
        const auto fraction = uint32_t(_position & (kOne - 1));
        const bool passing = fraction == 0 && _step == kOne && _targetStep == kOne;
        if (frame + (passing ? 0 : size_t(kSide)) >= available)
            break;
        emit(frame, fraction, passing, out);
        _position += _step;
        if (_step < _targetStep)
            _step = std::min(_step + _glide, _targetStep);
        else if (_step > _targetStep)
            _step = std::max(_step - _glide, _targetStep);
    }
    // Keep the frames the next position still reaches back to.
    const size_t frame = size_t(_position >> kFractionBits);
    const size_t drop = std::min(frame - std::min(frame, size_t(kSide - 1)), available);
    _frames.erase(_frames.begin(), _frames.begin() + std::ptrdiff_t(drop * channels));
    _position -= uint64_t(drop) << kFractionBits;
}

void StreamResampler::emit(size_t frame, uint32_t fraction, bool passing, std::vector<float>& out) const {
    const size_t channels = size_t(_channels);
    if (passing) {
        const float* at = &_frames[frame * channels];
        out.insert(out.end(), at, at + channels);
        return;
    }
    // Between two rows of the kernel, linearly; the same taps for every channel.
    const uint64_t scaled = uint64_t(fraction) * kPhases;
    const size_t phase = size_t(scaled >> kFractionBits);
    const float between = float(double(scaled & (kOne - 1)) / double(kOne));
    const float* low = &_kernel[phase * kTaps];
    const float* high = low + kTaps;
    float taps[kTaps];
    for (int j = 0; j < kTaps; ++j)
        taps[j] = low[j] + (high[j] - low[j]) * between;
    const float* first = &_frames[(frame - (kSide - 1)) * channels];
    for (size_t c = 0; c < channels; ++c) {
        // Four sums side by side, so that they need not wait for each other.
        float sums[4] = {0, 0, 0, 0};
        const float* x = first + c;
        for (int j = 0; j < kTaps; j += 4, x += 4 * channels) {
            sums[0] += taps[j] * x[0];
            sums[1] += taps[j + 1] * x[channels];
            sums[2] += taps[j + 2] * x[2 * channels];
            sums[3] += taps[j + 3] * x[3 * channels];
        }
        out.push_back((sums[0] + sums[1]) + (sums[2] + sums[3]));
    }
}

}  // namespace engine
