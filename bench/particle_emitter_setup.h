#pragma once
// The emitter the particle benchmarks measure (particles_bench, and the
// terminal's side of bench/compare_particles), set as their LOVE sides set
// LOVE's: an 8 x 8 white picture, at most `count` particles, count / 2 born
// a second, 2 s lives, speeds 50 to 100 in every direction, a pull of 20
// downwards, sizes 1 to 0.5 and alpha 1 to 0 over the life. Where it stands
// and where on the picture a particle sits are each benchmark's own.
#include <cmath>
#include <cstdint>

#include "engine/particles/particle_system.h"
#include "engine/render/memory_texture.h"
#include "engine/res/res_anim.h"

namespace bench_particles {

inline engine::spResAnim whitePicture() {
    engine::intrusive_ptr<engine::MemoryTexture> image(new engine::MemoryTexture());
    image->init(8, 8, engine::TextureFormat::R8G8B8A8);
    const engine::ImageData pixels = image->lock();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8 * 4; ++x)
            pixels.getPixelPtr(0, y)[x] = 255;
    engine::spResAnim anim(new engine::ResAnim());
    anim->init(image.get(), 1, 1);
    return anim;
}

inline engine::spParticleSystem benchEmitter(uint32_t count, const engine::ResAnim* picture) {
    constexpr float kLifetime = 2;
    engine::spParticleSystem ps(new engine::ParticleSystem(count));
    ps->setAnimFrame(picture);
    ps->setParticleLifetime(kLifetime, kLifetime);
    ps->setEmissionRate(static_cast<float>(count) / kLifetime);
    ps->setSpeed(50, 100);
    ps->setSpread(2 * static_cast<float>(M_PI));
    ps->setLinearAcceleration(0, 20);
    ps->setSizes({1, 0.5f});
    ps->setColors({engine::Color(255, 255, 255, 255), engine::Color(255, 255, 255, 0)});
    return ps;
}

}  // namespace bench_particles
