#include "tone_joins.h"

#include <algorithm>
#include <cmath>

namespace sound_test {

ToneJoins judgeJoins(const std::vector<float>& channel, int rate) {
    const size_t window = size_t(rate) / 100;
    ToneJoins joins;
    if (window < 3 || channel.size() < window)
        return joins;
    std::vector<double> levels;
    for (size_t at = 0; at + window <= channel.size(); at += window) {
        double energy = 0;
        for (size_t i = at; i < at + window; ++i)
            energy += double(channel[i]) * channel[i];
        levels.push_back(std::sqrt(2 * energy / double(window)));
    }
    const double loudest = *std::max_element(levels.begin(), levels.end());
    for (size_t w = 0; w < levels.size(); ++w) {
        if (levels[w] < loudest / 2 || levels[w] <= 0)
            continue;
        const size_t first = std::max<size_t>(w * window, 1);
        const size_t end = std::min(w * window + window, channel.size() - 1);
        double across = 0, centre = 0;
        for (size_t n = first; n < end; ++n) {
            across += double(channel[n]) * (double(channel[n - 1]) + channel[n + 1]);
            centre += double(channel[n]) * channel[n];
        }
        const double twiceCos = std::clamp(across / centre, -2.0, 2.0);
        const double frequency = std::acos(twiceCos / 2) * rate / (2 * M_PI);
        for (size_t n = first; n < end; ++n) {
            const double stray = double(channel[n - 1]) + channel[n + 1] - twiceCos * channel[n];
            joins.departure = std::max(joins.departure, std::fabs(stray) / levels[w]);
        }
        joins.lowest = joins.windows == 0 ? frequency : std::min(joins.lowest, frequency);
        joins.highest = std::max(joins.highest, frequency);
        ++joins.windows;
    }
    return joins;
}

}  // namespace sound_test
