#pragma once
// Vorbis's own channel order and its mix to stereo. Vorbis orders 3 to 8
// channels as L, C, R (3), FL, FR, RL, RR (4), FL, C, FR, RL, RR (5), the
// same with LFE last (6, 5.1), FL, C, FR, SL, SR, RC, LFE (7, 6.1) and
// FL, C, FR, SL, SR, RL, RR, LFE (8, 7.1); other converters read another
// order, so such a sound is mixed to stereo here, before any conversion.
//
// The mix is the ITU-R BS.775 down-mix that ffmpeg's `-ac 2` makes into
// 16-bit samples: each front side whole, the centre and each surround on its
// side at 1/sqrt(2) (-3 dB; a rear centre at 1/2 on both sides), the LFE left
// out, and every weight divided by the sum of a side's weights, so that no
// mix of full-scale channels clips.
#include <cstddef>
#include <cstdint>

namespace engine {

// Vorbis gives roles to at most this many channels; the order of more is
// the encoder's own, and such a sound cannot be heard as it was meant.
constexpr int kMostVorbisRoles = 8;

// Whether a sound of this many channels is mixed to stereo (3 to 8).
bool mixesToStereo(int channels);

// Mixes `frames` interleaved frames of `channels` samples in place into
// stereo frames at the start of the same buffer. Does nothing unless
// mixesToStereo(channels).
void mixToStereo(int16_t* samples, size_t frames, int channels);

}  // namespace engine
