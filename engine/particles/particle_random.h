#pragma once
// Where an emitter draws its random numbers: the process's shared generator,
// unless a test or a benchmark hands it a source of its own (a scripted
// sequence, a fixed seed).
#include <cstdint>

namespace engine {

class ParticleRandom {
public:
    virtual ~ParticleRandom() = default;
    // Uniform in [0, 1).
    virtual double real() = 0;
    // Uniform in [a, b], both ends included (a <= b).
    virtual int32_t integer(int32_t a, int32_t b) = 0;

    // The shared generator (rng::randomReal, rng::randomInt).
    static ParticleRandom& shared();
};

}  // namespace engine
