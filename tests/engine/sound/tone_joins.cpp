/*
 * Measures one channel in two passes. The first cuts it into back-to-back 10 ms windows, takes
 * each one's level, then fits and judges those that are loud enough; the second counts zero
 * crossings over half-overlapping spans, whatever their level. Both passes write into one
 * ToneJoins, and samples after the last whole window or span are left out of that pass.
 */
#include "tone_joins.h"

#include <algorithm>
#include <cmath>

namespace sound_test {
namespace {

// The frequency of [from, to) from the first to the last rising zero
// crossing, each placed between its samples; 0 with fewer than two.
double crossingFrequency(const std::vector<float>& x, size_t from, size_t to, int rate) {
    double first = -1, last = -1;
    size_t crossings = 0;
    for (size_t n = std::max<size_t>(from, 1); n < to; ++n) {
        if (!(x[n - 1] < 0 && x[n] >= 0))
            continue;
        // Straight-line interpolation: samples of -1 and 3 at n - 1 and n put the crossing at n -
        // 1 + 0.25.
        const double at = double(n - 1) + double(x[n - 1]) / (double(x[n - 1]) - x[n]);
        if (crossings++ == 0)
            first = at;
        last = at;
    }
    return crossings < 2 ? 0 : double(crossings - 1) * rate / (last - first);
}

}  // namespace

ToneJoins judgeJoins(const std::vector<float>& channel, int rate) {
    const size_t window = size_t(rate) / 100;
    ToneJoins joins;
    // Too little to judge leaves windows at 0, which a caller has to tell from a tone without
    // departure. Past this point rate is at least 300, so the step of the spans below is never 0.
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
        // In a silent channel loudest is 0 and the first test skips nothing; the second keeps a
        // level of 0 from becoming a divisor.
        if (levels[w] < loudest / 2 || levels[w] <= 0)
            continue;
        // The first and last sample of the channel have only one neighbour, so the fit leaves them
        // out.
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
    const size_t span = size_t(rate) / 2;
    bool first = true;
    for (size_t at = 0; at + span <= channel.size(); at += span / 2) {
        const double frequency = crossingFrequency(channel, at, at + span, rate);
        // A span with fewer than two crossings counts as 0 Hz, so a long silence shows up as a
        // slowest of 0.
        joins.slowest = first ? frequency : std::min(joins.slowest, frequency);
        joins.fastest = std::max(joins.fastest, frequency);
        first = false;
    }
    return joins;
}

}  // namespace sound_test
