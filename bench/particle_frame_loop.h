#pragma once
// What the particle comparison's own programs (particles_peer_side,
// particles_floor) share: their window and the frames they run and measure,
// printed in the form LOVE's side prints (bench/peers/love_particles): the
// update, the draw (until the draw calls have returned) and the frame
// (present to present) of every measured frame, as medians and means in
// microseconds on one line, and the last frame's brightness: the sum of its
// red channel over the window in whole white pixels, which tells whether
// the sides drew the same pixels.
#include <GLES2/gl2.h>
#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace bench_particles {

// 16 ms steps, one a frame; after the warm-up the emitter is full and steady.
constexpr float kStepSeconds = 0.016f;
constexpr int kWarmUpFrames = 150;
// The stage every side draws on; the emitter sits at its centre, and no
// particle (speed at most 100 for 2 s, a pull of 20) leaves it.
constexpr int kWidth = 800;
constexpr int kHeight = 600;

using Clock = std::chrono::steady_clock;

inline double microseconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::micro>(to - from).count();
}

class FrameFigures {
public:
    explicit FrameFigures(int frames) {
        _update.reserve(size_t(frames));
        _draw.reserve(size_t(frames));
        _frame.reserve(size_t(frames));
    }
    void add(double updateUs, double drawUs, double frameUs) {
        _update.push_back(updateUs);
        _draw.push_back(drawUs);
        _frame.push_back(frameUs);
    }
    void setBrightness(double brightness) { _brightness = brightness; }
    void print(const char* side, unsigned particles) const {
        std::printf("%s: particles=%u frames=%zu update-us=%.1f draw-us=%.1f frame-us=%.1f update-mean-us=%.1f"
                    " draw-mean-us=%.1f frame-mean-us=%.1f brightness=%.1f\n",
                    side, particles, _frame.size(), median(_update), median(_draw), median(_frame), mean(_update),
                    mean(_draw), mean(_frame), _brightness);
        std::fflush(stdout);
    }

private:
    static double median(std::vector<double> values) {
        if (values.empty())
            return 0;
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    }
    static double mean(const std::vector<double>& values) {
        double sum = 0;
        for (double v : values)
            sum += v;
        return values.empty() ? 0 : sum / double(values.size());
    }

    std::vector<double> _update;
    std::vector<double> _draw;
    std::vector<double> _frame;
    double _brightness = 0;
};

// The drawn frame's red channel summed over the window, in whole pixels.
inline double frameBrightness() {
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    uint64_t sum = 0;
    for (size_t i = 0; i < pixels.size(); i += 4)
        sum += pixels[i];
    return double(sum) / 255;
}

// The stage's window with the terminal's kind of GL context (desktop GL
// 2.0), its swaps not waiting for the display; null when there is none.
inline SDL_Window* openStageWindow(const char* title) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return nullptr;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_Window* window = SDL_CreateWindow(title, 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL);
    if (!window || !SDL_GL_CreateContext(window))
        return nullptr;
    SDL_GL_SetSwapInterval(0);
    return window;
}

// The warm-up, then `frames` measured frames of: update(), clear(), draw(),
// the swap; the last frame's brightness is read before its swap.
template <typename Update, typename Clear, typename Draw>
FrameFigures runFrames(SDL_Window* window, int frames, Update update, Clear clear, Draw draw) {
    FrameFigures figures(frames);
    Clock::time_point presented = Clock::now();
    for (int frame = 0; frame < kWarmUpFrames + frames; ++frame) {
        const Clock::time_point t0 = Clock::now();
        update();
        const Clock::time_point t1 = Clock::now();
        clear();
        const Clock::time_point t2 = Clock::now();
        draw();
        const Clock::time_point t3 = Clock::now();
        if (frame == kWarmUpFrames + frames - 1)
            figures.setBrightness(frameBrightness());
        SDL_GL_SwapWindow(window);
        const Clock::time_point t4 = Clock::now();
        if (frame >= kWarmUpFrames)
            figures.add(microseconds(t0, t1), microseconds(t2, t3), microseconds(presented, t4));
        presented = t4;
    }
    return figures;
}

}  // namespace bench_particles
