// The terminal's side of the particle comparison (bench/compare_particles):
// the benchmarks' steady emitter of the engine's particle system
// (bench/particle_emitter_setup.h) at the centre of the 800 x 600 stage,
// its picture centred on each particle as LOVE's side (bench/peers/
// love_particles) and the floor (particles_floor.cpp) draw theirs, stepped
// and drawn through the standard material in a window of its own, as the
// stage draws it.
//
//   particles_peer_side <count> [frames]
// Prints "terminal: ..." (bench/particle_frame_loop.h).
#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>

#include "bench/particle_emitter_setup.h"
#include "bench/particle_frame_loop.h"
#include "engine/render/std_renderer.h"
#include "engine/render/video_driver_gles20.h"
#include "engine/scene/draw/std_material.h"

int main(int argc, char** argv) {
    using namespace bench_particles;
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <count> [frames]\n", argv[0]);
        return 2;
    }
    const unsigned count = unsigned(std::strtoul(argv[1], nullptr, 10));
    const int frames = argc > 2 ? std::atoi(argv[2]) : 300;
    if (count == 0 || count > engine::ParticleSystem::kMaxBufferSize || frames <= 0)
        return 2;
    SDL_Window* window = openStageWindow("particles");
    if (!window)
        return 3;
    engine::IVideoDriver::setInstance(new engine::VideoDriverGLES20);
    engine::IVideoDriver* driver = engine::IVideoDriver::instance();
    driver->setDefaultSettings();
    engine::STDRenderer::initialize();
    {
        const engine::spResAnim image = whitePicture();
        const engine::spParticleSystem ps = benchEmitter(count, image.get());
        ps->setOffset(4, 4);  // the picture centred on the particle, as LOVE draws it
        ps->setPsPosition(kWidth / 2.0f, kHeight / 2.0f);
        engine::STDRenderer renderer;
        engine::STDMaterial material(&renderer);
        const engine::RectF clip(0, 0, kWidth, kHeight);
        engine::RenderState rs;
        rs.clip = &clip;
        rs.material = &material;
        engine::UpdateState step;
        step.dt = int(kStepSeconds * 1000);
        const engine::Rect viewport(0, 0, kWidth, kHeight);
        const engine::Color black(0, 0, 0, 255);

        const FrameFigures figures = runFrames(
            window, frames, [&] { ps->doUpdate(step); },
            [&] {
                driver->begin(viewport, &black);
                renderer.setOrthoViewProjection(kWidth, kHeight, false);
            },
            [&] {
                engine::Material::setCurrent(&material);
                ps->doRender(rs);
                engine::Material::setCurrent(nullptr);
            });
        figures.print("terminal", ps->getCount());
    }
    engine::STDRenderer::release();
    SDL_Quit();
    return 0;
}
