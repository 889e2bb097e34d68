#pragma once
// One offscreen GL context for a whole benchmark run, with the engine's
// driver and the renderer's shared data on it (the uber shader needs a
// context to compile). False when no context can be had.
#include <SDL2/SDL.h>

#include <cstdlib>

#include "engine/render/std_renderer.h"
#include "engine/render/video_driver_gles20.h"

namespace bench_support {

inline bool ensureGlContext() {
    static const bool ready = [] {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return false;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        SDL_Window* window = SDL_CreateWindow("bench", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window || !SDL_GL_CreateContext(window))
            return false;
        engine::IVideoDriver::setInstance(new engine::VideoDriverGLES20);
        engine::IVideoDriver::instance()->setDefaultSettings();
        engine::STDRenderer::initialize();
        return true;
    }();
    return ready;
}

}  // namespace bench_support
