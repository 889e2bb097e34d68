// The floor under the particle comparison (bench/compare_particles): a bare
// SDL + GL program that draws what the terminal's and LOVE's emitters
// draw — the same count of 8 x 8 white quads from one texture, the same
// births, lives, speeds, pull, sizes and fading alpha, premultiplied and
// blended onto the same 800 x 600 stage — with the least work a program can
// do for it: the particles in flat arrays, their four corners written
// straight into one vertex array, no rotation, no scene, no batching rules.
// What it costs is what the GL driver costs for these pixels; a side above
// it spends the difference itself.
//
//   particles_floor <count> [frames] [one|batched]
//     one      every quad from one vertex buffer in one draw call (20-byte
//              vertices, 32-bit indices);
//     batched  the quads fed as the terminal's renderer feeds them: vertices
//              of 24 bytes from client memory, one call per 500 quads.
// Prints "floor: ..." (bench/particle_frame_loop.h).
#include <SDL2/SDL.h>
#include <GLES2/gl2.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/bare_gl_program.h"
#include "bench/particle_frame_loop.h"

namespace {

using namespace bench_particles;

// GLSL 1.10 on desktop GL, GLSL ES 1.00 on GL ES.
#define PRECISION "#ifdef GL_ES\nprecision mediump float;\n#else\n#define lowp\n#define mediump\n#endif\n"
const char* const kVertexShader = PRECISION
    "uniform mat4 mat; attribute vec2 position; attribute vec4 color; attribute vec2 uv;"
    "varying lowp vec4 v_color; varying mediump vec2 v_uv;"
    "void main() { v_color = color; v_uv = uv; gl_Position = mat * vec4(position, 0.0, 1.0); }";
const char* const kFragmentShader = PRECISION
    "uniform lowp sampler2D image; varying lowp vec4 v_color; varying mediump vec2 v_uv;"
    "void main() { gl_FragColor = texture2D(image, v_uv) * v_color; }";

constexpr float kLifetime = 2;
constexpr float kHalfSide = 4;  // the 8 x 8 picture, centred on the particle
constexpr unsigned kQuadsPerCall = 500;

// The same emitter as the other sides, in flat arrays: each record is one
// live particle, and a dying one takes the last record's place.
struct Emitter {
    explicit Emitter(unsigned capacity) : capacity(capacity) {
        for (auto* v : {&x, &y, &vx, &vy, &life})
            v->resize(capacity);
    }
    float random() {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return float(seed >> 40) / float(1u << 24);
    }
    void step(float dt) {
        for (unsigned i = 0; i < count;) {
            life[i] -= dt;
            if (life[i] <= 0) {
                --count;
                x[i] = x[count], y[i] = y[count], vx[i] = vx[count], vy[i] = vy[count], life[i] = life[count];
                continue;
            }
            vy[i] += 20 * dt;
            x[i] += vx[i] * dt;
            y[i] += vy[i] * dt;
            ++i;
        }
        const float period = kLifetime / float(capacity);
        for (accumulator += dt; accumulator >= period && count < capacity; accumulator -= period) {
            const float angle = random() * 6.2831855f;
            const float speed = 50 + random() * 50;
            x[count] = kWidth / 2.0f, y[count] = kHeight / 2.0f;
            vx[count] = std::cos(angle) * speed, vy[count] = std::sin(angle) * speed;
            life[count] = kLifetime;
            ++count;
        }
        if (count >= capacity)
            accumulator = 0;
    }
    unsigned capacity;
    unsigned count = 0;
    float accumulator = 0;
    uint64_t seed = 0x9e3779b97f4a7c15ull;
    std::vector<float> x, y, vx, vy, life;
};

struct Vertex2 {
    float x, y;
    uint32_t color;
    float u, v;
};
struct Vertex3 {
    float x, y, z;
    uint32_t color;
    float u, v;
};

// The four corners of every particle: top-left, bottom-left, top-right,
// bottom-right, white at the particle's alpha, premultiplied.
template <typename V>
void writeQuads(const Emitter& e, V* out) {
    for (unsigned i = 0; i < e.count; ++i, out += 4) {
        const float t = 1 - e.life[i] / kLifetime;
        const float h = kHalfSide * (1 - 0.5f * t);
        const auto a = uint32_t(255 * (1 - t));
        const uint32_t color = a | a << 8 | a << 16 | a << 24;
        const float x0 = e.x[i] - h, x1 = e.x[i] + h, y0 = e.y[i] - h, y1 = e.y[i] + h;
        if constexpr (sizeof(V) == sizeof(Vertex2)) {
            out[0] = {x0, y0, color, 0, 0};
            out[1] = {x0, y1, color, 0, 1};
            out[2] = {x1, y0, color, 1, 0};
            out[3] = {x1, y1, color, 1, 1};
        } else {
            out[0] = {x0, y0, 0, color, 0, 0};
            out[1] = {x0, y1, 0, color, 0, 1};
            out[2] = {x1, y0, 0, color, 1, 0};
            out[3] = {x1, y1, 0, color, 1, 1};
        }
    }
}

template <typename Index>
std::vector<Index> quadIndices(unsigned quads) {
    std::vector<Index> indices;
    indices.reserve(quads * 6);
    for (unsigned q = 0; q < quads; ++q) {
        const Index v = Index(q * 4);
        for (Index i : {v, Index(v + 1), Index(v + 2), Index(v + 2), Index(v + 1), Index(v + 3)})
            indices.push_back(i);
    }
    return indices;
}

bool prepareProgram() {
    const GLuint program = bench_support::useBareProgram(kVertexShader, kFragmentShader, {"position", "color", "uv"});
    if (!program)
        return false;
    // Pixels onto the stage, top-left origin.
    const float m[16] = {2.0f / kWidth, 0, 0, 0, 0, -2.0f / kHeight, 0, 0, 0, 0, 1, 0, -1, 1, 0, 1};
    glUniformMatrix4fv(glGetUniformLocation(program, "mat"), 1, GL_FALSE, m);

    const std::vector<uint32_t> white(64, 0xffffffffu);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, white.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <count> [frames] [one|batched]\n", argv[0]);
        return 2;
    }
    const unsigned count = unsigned(std::strtoul(argv[1], nullptr, 10));
    const int frames = argc > 2 ? std::atoi(argv[2]) : 300;
    const bool batched = argc > 3 && std::strcmp(argv[3], "batched") == 0;
    if (count == 0 || frames <= 0)
        return 2;
    SDL_Window* window = openStageWindow("particles floor");
    if (!window)
        return 3;
    // Desktop GL draws with 32-bit indices; GL ES 2 needs the extension.
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    const bool es = version && std::strncmp(version, "OpenGL ES", 9) == 0;
    if (!batched && es && !(extensions && std::strstr(extensions, "GL_OES_element_index_uint"))) {
        std::fprintf(stderr, "floor: no 32-bit indices on this driver\n");
        return 4;
    }
    if (!prepareProgram())
        return 5;

    Emitter emitter(count);
    std::vector<Vertex2> vertices2(batched ? 0 : size_t(count) * 4);
    std::vector<Vertex3> vertices3(batched ? size_t(count) * 4 : 0);
    const std::vector<uint32_t> indices32 = batched ? std::vector<uint32_t>() : quadIndices<uint32_t>(count);
    const std::vector<uint16_t> indices16 = batched ? quadIndices<uint16_t>(kQuadsPerCall) : std::vector<uint16_t>();
    GLuint buffers[2] = {};
    glGenBuffers(2, buffers);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    if (batched)
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices16.size() * 2), indices16.data(), GL_STATIC_DRAW);
    else
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices32.size() * 4), indices32.data(), GL_STATIC_DRAW);

    auto draw = [&] {
        if (batched) {
            writeQuads(emitter, vertices3.data());
            for (unsigned first = 0; first < emitter.count; first += kQuadsPerCall) {
                const unsigned quads = std::min(kQuadsPerCall, emitter.count - first);
                const auto* v = reinterpret_cast<const uint8_t*>(vertices3.data() + size_t(first) * 4);
                glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex3), v);
                glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex3), v + 12);
                glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex3), v + 16);
                glDrawElements(GL_TRIANGLES, GLsizei(quads * 6), GL_UNSIGNED_SHORT, nullptr);
            }
            return;
        }
        writeQuads(emitter, vertices2.data());
        glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(size_t(emitter.count) * 4 * sizeof(Vertex2)), vertices2.data(),
                     GL_STREAM_DRAW);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex2), nullptr);
        glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex2), reinterpret_cast<void*>(8));
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex2), reinterpret_cast<void*>(12));
        glDrawElements(GL_TRIANGLES, GLsizei(emitter.count * 6), GL_UNSIGNED_INT, nullptr);
    };

    const FrameFigures figures = runFrames(
        window, frames, [&] { emitter.step(kStepSeconds); },
        [] {
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
        },
        draw);
    figures.print("floor", emitter.count);
    SDL_Quit();
    return 0;
}
