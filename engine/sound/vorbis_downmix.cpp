#include "engine/sound/vorbis_downmix.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

constexpr int kMostChannels = kMostVorbisRoles;

// The roles of Vorbis's channels, by channel count.
enum Role { FrontLeft, FrontRight, Centre, SurroundLeft, SurroundRight, RearCentre, Lfe };

struct Layout {
    int channels;
    Role roles[kMostChannels];
};

constexpr Layout kLayouts[] = {
    {3, {FrontLeft, Centre, FrontRight}},
    {4, {FrontLeft, FrontRight, SurroundLeft, SurroundRight}},
    {5, {FrontLeft, Centre, FrontRight, SurroundLeft, SurroundRight}},
    {6, {FrontLeft, Centre, FrontRight, SurroundLeft, SurroundRight, Lfe}},
    {7, {FrontLeft, Centre, FrontRight, SurroundLeft, SurroundRight, RearCentre, Lfe}},
    // The side and the rear pairs both go to their side.
    {8, {FrontLeft, Centre, FrontRight, SurroundLeft, SurroundRight, SurroundLeft, SurroundRight, Lfe}},
};

const Layout* layoutOf(int channels) {
    for (const Layout& layout : kLayouts)
        if (layout.channels == channels)
            return &layout;
    return nullptr;
}

// The weight of a role in the left (side 0) or the right (side 1) output.
double weight(Role role, int side) {
    const double minus3dB = 1 / std::sqrt(2.0);
    switch (role) {
    case FrontLeft: return side == 0 ? 1 : 0;
    case FrontRight: return side == 1 ? 1 : 0;
    case Centre: return minus3dB;
    case SurroundLeft: return side == 0 ? minus3dB : 0;
    case SurroundRight: return side == 1 ? minus3dB : 0;
    case RearCentre: return minus3dB * minus3dB;
    case Lfe: return 0;
    }
    return 0;
}

}  // namespace

bool mixesToStereo(int channels) { return layoutOf(channels) != nullptr; }

void mixToStereo(int16_t* samples, size_t frames, int channels) {
    const Layout* layout = layoutOf(channels);
    if (!layout)
        return;
    double weights[2][kMostChannels] = {};
    for (int side = 0; side < 2; ++side) {
        double sum = 0;
        for (int c = 0; c < channels; ++c)
            sum += weights[side][c] = weight(layout->roles[c], side);
        for (int c = 0; c < channels; ++c)
            weights[side][c] /= sum;
    }
    // Frame i is written at 2i, never past the frame being read (at
    // channels × i), so the buffer can be mixed in place front to back.
    for (size_t i = 0; i < frames; ++i) {
        const int16_t* in = samples + i * size_t(channels);
        double mixed[2] = {0, 0};
        for (int c = 0; c < channels; ++c) {
            mixed[0] += weights[0][c] * in[c];
            mixed[1] += weights[1][c] * in[c];
        }
        for (int side = 0; side < 2; ++side)
            samples[i * 2 + size_t(side)] = int16_t(std::clamp(std::lround(mixed[side]), -32768L, 32767L));
    }
}

}  // namespace engine
