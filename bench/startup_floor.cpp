// The floor under the terminal's start-up: a bare program that does only what
// any SDL game must before its first frame shows — a window, a GL ES 2
// context, one shader program and one textured draw — and then presents it.
// startup_bench runs it beside the demo, so that the share of the start that
// is the terminal's own can be told from what the machine and its GL driver
// cost. It prints CLOCK_MONOTONIC in nanoseconds once the frame is presented.
// With the argument "clear" the frame is only cleared: no shader, no draw.
// With "audio" as well, it also opens SDL's default audio output in the
// terminal's format (44.1 kHz, 16-bit stereo, 1024 frames a buffer, a
// callback that writes silence) before the frame and closes it at its end,
// as any SDL program that plays sound must: the end's floor with sound.
#include <SDL2/SDL.h>
#include <GLES2/gl2.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "bench/bare_gl_program.h"

namespace {

const char* const kVertexShader =
    "attribute vec4 position; attribute vec2 uv; varying vec2 v_uv;"
    "void main() { v_uv = uv; gl_Position = position; }";
const char* const kFragmentShader =
    "precision mediump float; uniform sampler2D image; varying vec2 v_uv;"
    "void main() { gl_FragColor = texture2D(image, v_uv); }";

// One shader program and one textured triangle.
bool drawOneFrame() {
    if (!bench_support::useBareProgram(kVertexShader, kFragmentShader, {"position", "uv"}))
        return false;

    const unsigned pixels[16] = {0xffffffffu};
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);

    static const float positions[] = {-1, -1, 0, 1, 1, -1, 0, 1, 0, 1, 0, 1};
    static const float uvs[] = {0, 0, 1, 0, 0, 1};
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 0, positions);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, uvs);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    return true;
}

void SDLCALL writeSilence(void*, Uint8* buffer, int length) { std::memset(buffer, 0, size_t(length)); }

SDL_AudioDeviceID openAudio() {
    SDL_AudioSpec wanted{};
    wanted.freq = 44100;
    wanted.format = AUDIO_S16LSB;
    wanted.channels = 2;
    wanted.samples = 1024;
    wanted.callback = &writeSilence;
    SDL_AudioSpec obtained{};
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device != 0)
        SDL_PauseAudioDevice(device, 0);
    return device;
}

bool hasArgument(int argc, char** argv, const char* name) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    const bool clearOnly = hasArgument(argc, argv, "clear");
    const bool audio = hasArgument(argc, argv, "audio");
    if (SDL_Init(SDL_INIT_VIDEO | (audio ? SDL_INIT_AUDIO : 0)) != 0)
        return 1;
    const SDL_AudioDeviceID device = audio ? openAudio() : 0;
    if (audio && device == 0)
        return 4;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_Window* window = SDL_CreateWindow("startup floor", 0, 0, 800, 480, SDL_WINDOW_OPENGL);
    if (!window || !SDL_GL_CreateContext(window))
        return 2;
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    if (!clearOnly && !drawOneFrame())
        return 3;
    SDL_GL_SwapWindow(window);

    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::printf("%lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    std::fflush(stdout);
    if (device != 0)
        SDL_CloseAudioDevice(device);
    SDL_Quit();
    return 0;
}
