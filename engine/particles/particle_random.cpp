/*
 * Adapts the process-wide generator to the interface emitters draw from, through one stateless
 * object built on the first call of shared().
 */
#include "engine/particles/particle_random.h"

#include "engine/core/rng.h"

namespace engine {
namespace {

class SharedRandom final : public ParticleRandom {
public:
    double real() override { return rng::randomReal(); }
    int32_t integer(int32_t a, int32_t b) override { return rng::randomInt(a, b); }
};

}  // namespace

ParticleRandom& ParticleRandom::shared() {
    static SharedRandom source;
    return source;
}

}  // namespace engine
