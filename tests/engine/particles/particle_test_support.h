#pragma once
// For emitter tests: random sources (a scripted sequence that counts what
// it hands out, a seeded generator for the statistics) and one step of time.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <vector>

#include "engine/core/rng.h"
#include "engine/particles/particle_random.h"
#include "engine/scene/update_state.h"

namespace particles_test {

// Hands out the given reals in order (0.5 once they run out) and the given
// integers; counts both.
class ScriptedRandom final : public engine::ParticleRandom {
public:
    ScriptedRandom() = default;
    explicit ScriptedRandom(std::vector<double> reals) : _reals(reals.begin(), reals.end()) {}

    double real() override {
        ++reals;
        if (_reals.empty())
            return 0.5;
        const double value = _reals.front();
        _reals.pop_front();
        return value;
    }
    int32_t integer(int32_t a, int32_t b) override {
        ++integers;
        int32_t value = a;
        if (!_integers.empty()) {
            value = _integers.front();
            _integers.pop_front();
        }
        EXPECT_GE(value, a);
        EXPECT_LE(value, b);
        return value;
    }
    void pushInteger(int32_t value) { _integers.push_back(value); }
    void pushReals(std::vector<double> values) { _reals.insert(_reals.end(), values.begin(), values.end()); }

    int reals = 0;
    int integers = 0;

private:
    std::deque<double> _reals;
    std::deque<int32_t> _integers;
};

// MT19937 from a fixed seed, without the cycling thread.
class SeededRandom final : public engine::ParticleRandom {
public:
    explicit SeededRandom(uint32_t seed) : _generator(rng::create(seed)) {}
    ~SeededRandom() override { rng::destroy(_generator); }
    SeededRandom(const SeededRandom&) = delete;
    SeededRandom& operator=(const SeededRandom&) = delete;

    double real() override { return rng::uniformReal(_generator); }
    int32_t integer(int32_t a, int32_t b) override { return rng::uniformInt(_generator, a, b); }

private:
    rng::rng_data_t_* _generator;
};

inline engine::UpdateState step(int ms) {
    engine::UpdateState state;
    state.dt = ms;
    return state;
}

}  // namespace particles_test
