#pragma once
// The rate conversion of a streamed sound: blocks of interleaved float
// frames at the stream's rate in, frames at the device's rate out, played at
// the speed the drift control asks for (never more than 1 % slower or
// faster). The position between input frames and the input frames still
// needed are carried from one block to the next, so a tone cut into blocks
// of any size comes out as one tone, with no break at the joins; a change
// of speed glides over 0.1 s of output, the position moving on without a
// jump. Between frames it interpolates with a windowed sinc (a Kaiser
// window over 64 frames around the position) whose band ends below the Nyquist
// frequency of the lower rate, so that neither images nor aliases are heard
// (flat to 0.8 of it, half the level at 0.9, -90 dB from it on).
// It holds the last 32 frames back until the frames after them have come;
// while the rates are equal and the speed is 1 from the start, frames pass
// unchanged and nothing is held back.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

class StreamResampler {
public:
    static constexpr double kSlowest = 0.99;
    static constexpr double kFastest = 1.01;
    // The seconds of output over which the speed moves by 1 %.
    static constexpr double kGlideSeconds = 0.1;
    static constexpr int kSide = 32;  // input frames on each side of a position
    // The input rates taken (a block at another rate is the caller's to refuse).
    static constexpr int kLowestRate = 1000;
    static constexpr int kHighestRate = 384000;

    StreamResampler(int outputRate, int channels);

    // Converts `count` frames at `rate` (kLowestRate..kHighestRate), played
    // at `speed` (held to kSlowest..kFastest), and appends what can be made
    // of them to `out`.
    // A change of rate between blocks starts the new rate at once, keeping
    // the frames held back.
    void convert(const float* frames, size_t count, int rate, double speed, std::vector<float>& out);

    // The speed the output plays at now (it glides towards the one asked for).
    double speed() const;

private:
    static constexpr int kPhases = 256;
    static constexpr int kTaps = 2 * kSide;
    static constexpr int kFractionBits = 32;
    static constexpr uint64_t kOne = uint64_t(1) << kFractionBits;

    void startRate(int rate);
    uint64_t stepFor(double speed) const;
    // One output frame at the position: the frame itself (passing) or
    // interpolated.
    void emit(size_t frame, uint32_t fraction, bool passing, std::vector<float>& out) const;

    int _outputRate;
    int _channels;
    int _rate = 0;
    // kTaps coefficients for each of kPhases + 1 fractions (0 to 1).
    std::vector<float> _kernel;
    // Interleaved input frames, from the first one a position still needs.
    std::vector<float> _frames;
    // Of the next output frame, in input frames from _frames' start.
    uint64_t _position = 0;
    uint64_t _step = 0;
    uint64_t _targetStep = 0;
    uint64_t _glide = 0;  // the step's largest change per output frame
};

}  // namespace engine
