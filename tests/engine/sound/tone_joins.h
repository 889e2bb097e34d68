#pragma once
// The judge of a tone by its joins: whether one channel of a pure tone
// breaks anywhere (a jump of phase or level where two blocks meet, a sample
// lost or doubled) and how fast it runs. In windows of 10 ms the tone's
// angle per sample is fitted by least squares (a pure tone of angle w holds
// x[n-1] + x[n+1] = 2 cos w x[n] at every n, whatever its level and phase);
// the departure of a sample is how far it strays from what its neighbours
// and that angle say, as a share of the window's peak. A break of phase of
// p radians departs by about p, so the clicks of a block-wise conversion
// depart by 0.1 to 1, a pure tone by nothing but rounding. How fast it runs
// is also counted over spans of 0.5 s (a quarter of a second apart) from
// its rising zero crossings, which a coder's noise moves far less than it
// moves a 10 ms fit.
#include <cstddef>
#include <vector>

namespace sound_test {

struct ToneJoins {
    double departure = 0;  // the largest of every judged sample
    double lowest = 0;     // the lowest and highest fitted frequency, Hz
    double highest = 0;
    double slowest = 0;    // the lowest and highest frequency of the spans, Hz
    double fastest = 0;
    size_t windows = 0;    // judged: those of at least half the loudest one's level
};

ToneJoins judgeJoins(const std::vector<float>& channel, int rate);

}  // namespace sound_test
