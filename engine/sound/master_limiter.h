#pragma once
// The master of the mix: the channels are added up in floats, full scale 1,
// and the sum goes to the device through a limiter, so that sounds that
// together pass full scale are turned down instead of clipping hard. A mix
// that stays within full scale passes unchanged (bit for bit in the 16-bit
// format): one sound, however loud, plays as it was made.
#include <cstddef>
#include <cstdint>

namespace engine {

// The limiter's gain for each device buffer: at once low enough that the
// buffer's loudest sample stays at kMasterCeiling, then back to 1 by
// kMasterReleasePerSecond, the change spread over the buffer's frames so
// that no step is heard.
class MasterLimiter {
public:
    static constexpr float kMasterCeiling = 0.98f;
    static constexpr float kMasterReleasePerSecond = 4.0f;  // from 0 to 1 in a quarter of a second

    // Scales `frames` frames of interleaved sums in place.
    void apply(float* sum, size_t frames, int channels, int rate);
    float gain() const { return _gain; }

private:
    float _gain = 1.0f;
};

// Whether the master mixes this device format (the native-endian 8-, 16-
// and 32-bit integers and 32-bit floats); another format is mixed by SDL's
// saturating add.
bool masterMixes(uint16_t format);

// Adds `bytes` of samples of the format at a mixing volume (0 to 128, as
// SDL's) into `sum`, one float per sample. The 16-bit rule is SDL's: each
// sample times volume / 128, truncated.
void masterAdd(float* sum, const uint8_t* source, size_t bytes, uint16_t format, int volume);

// Writes `samples` sums (within full scale once limited) into the device's buffer.
void masterWrite(uint8_t* out, const float* sum, size_t samples, uint16_t format);

}  // namespace engine
