#include "engine/sound/master_limiter.h"

#include <SDL2/SDL_audio.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine {
namespace {

template <class T>
T load(const uint8_t* at) {
    T value;
    std::memcpy(&value, at, sizeof(T));
    return value;
}

template <class T>
void store(uint8_t* at, T value) {
    std::memcpy(at, &value, sizeof(T));
}

}  // namespace

void MasterLimiter::apply(float* sum, size_t frames, int channels, int rate) {
    if (frames == 0 || channels <= 0 || rate <= 0)
        return;
    const size_t samples = frames * size_t(channels);
    float peak = 0.0f;
    for (size_t i = 0; i < samples; ++i)
        peak = std::max(peak, std::fabs(sum[i]));
    // A sum that is no number is silence.
    if (!std::isfinite(peak)) {
        std::fill(sum, sum + samples, 0.0f);
        return;
    }
    const float allowed = peak > 1.0f ? kMasterCeiling / peak : 1.0f;
    // The whole buffer stays at or under the gain it needs: down at once,
    // back up no faster than the release.
    const float start = std::min(_gain, allowed);
    const float end = std::min(allowed, start + kMasterReleasePerSecond * float(frames) / float(rate));
    _gain = end;
    if (start == 1.0f && end == 1.0f)
        return;  // within full scale: every sample as it is
    for (size_t frame = 0; frame < frames; ++frame) {
        const float gain = start + (end - start) * float(frame + 1) / float(frames);
        for (int c = 0; c < channels; ++c)
            sum[frame * size_t(channels) + size_t(c)] *= gain;
    }
}

bool masterMixes(uint16_t format) {
    switch (format) {
        case AUDIO_S16SYS:
        case AUDIO_S32SYS:
        case AUDIO_F32SYS:
        case AUDIO_U8:
        case AUDIO_S8:
            return true;
        default:
            return false;
    }
}

void masterAdd(float* sum, const uint8_t* source, size_t bytes, uint16_t format, int volume) {
    const float gain = float(volume) / 128.0f;
    switch (format) {
        case AUDIO_S16SYS:
            for (size_t i = 0; i < bytes / 2; ++i)
                sum[i] += float(int(load<int16_t>(source + 2 * i)) * volume / 128) / 32768.0f;
            break;
        case AUDIO_S32SYS:
            for (size_t i = 0; i < bytes / 4; ++i)
                sum[i] += float(double(load<int32_t>(source + 4 * i)) / 2147483648.0) * gain;
            break;
        case AUDIO_F32SYS:
            for (size_t i = 0; i < bytes / 4; ++i)
                sum[i] += load<float>(source + 4 * i) * gain;
            break;
        case AUDIO_U8:
            for (size_t i = 0; i < bytes; ++i)
                sum[i] += float(int(source[i]) - 128) / 128.0f * gain;
            break;
        case AUDIO_S8:
            for (size_t i = 0; i < bytes; ++i)
                sum[i] += float(int8_t(source[i])) / 128.0f * gain;
            break;
        default:
            break;
    }
}

void masterWrite(uint8_t* out, const float* sum, size_t samples, uint16_t format) {
    for (size_t i = 0; i < samples; ++i) {
        // Full scale is the bound a limited sum never passes; the clamp
        // only keeps the conversion defined.
        const float sample = std::clamp(sum[i], -1.0f, 32767.0f / 32768.0f);
        switch (format) {
            case AUDIO_S16SYS:
                // Below the knee the sum is a whole number of steps: it passes exactly.
                store(out + 2 * i, int16_t(std::lrint(sample * 32768.0f)));
                break;
            case AUDIO_S32SYS:
                store(out + 4 * i, int32_t(std::llrint(double(sample) * 2147483648.0)));
                break;
            case AUDIO_F32SYS:
                store(out + 4 * i, sample);
                break;
            case AUDIO_U8:
                out[i] = uint8_t(128 + std::lrint(sample * 128.0f));
                break;
            case AUDIO_S8:
                out[i] = uint8_t(int8_t(std::lrint(sample * 128.0f)));
                break;
            default:
                break;
        }
    }
}

}  // namespace engine
