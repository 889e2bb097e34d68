// The particle emitter's frame: update and draw time per frame of a steady
// emitter of 1k, 5k and 20k particles (2 s lives, sizes and colours over the
// life, a cone of speeds, a pull downwards), drawn through the standard
// material on a real GL context, beside LÖVE 11.4's particle system with the
// same count, size and lifetime in the same run (the peer runs once, under
// a virtual X server when there is no display; without `love` the peer's
// figures are left out and the benchmark says so). Goal: at most half of
// LÖVE's frame time, and no heap allocation in a steady frame.
// particleFrameOwnPart: the same frame with the quads handed to a driver
// that draws nothing, so that only the terminal's own work is left: the
// update, and the draw list (each particle's transform, its quad's corners,
// the batch store).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "bench/bench_gl_context.h"
#include "bench/heap_allocation_count.h"
#include "bench/particle_emitter_setup.h"
#include "engine/render/video_driver_null.h"
#include "engine/scene/draw/std_material.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWarmUpFrames = 150;  // 2.5 s: the emitter is full and steady
constexpr int kDt = 16;

struct PeerFrame {
    double updateMs = 0;
    double drawMs = 0;
    int count = 0;
};

const char* kLoveMain = R"(
function love.load()
    local data = love.image.newImageData(8, 8)
    data:mapPixel(function() return 1, 1, 1, 1 end)
    local image = love.graphics.newImage(data)
    for _, n in ipairs({1000, 5000, 20000}) do
        local ps = love.graphics.newParticleSystem(image, n)
        ps:setParticleLifetime(2, 2)
        ps:setEmissionRate(n / 2)
        ps:setSpeed(50, 100)
        ps:setSpread(2 * math.pi)
        ps:setLinearAcceleration(0, 20, 0, 20)
        ps:setSizes(1, 0.5)
        ps:setColors(1, 1, 1, 1, 1, 1, 1, 0)
        ps:setPosition(32, 32)
        for i = 1, 150 do ps:update(0.016) end
        local frames, up, dr = 200, 0, 0
        for i = 1, frames do
            local t0 = love.timer.getTime()
            ps:update(0.016)
            local t1 = love.timer.getTime()
            love.graphics.draw(ps)
            love.graphics.flushBatch()
            local t2 = love.timer.getTime()
            up = up + (t1 - t0)
            dr = dr + (t2 - t1)
        end
        print(string.format("love %d %d %.5f %.5f", n, ps:getCount(), up * 1000 / frames, dr * 1000 / frames))
    end
    io.stdout:flush()
    love.event.quit()
end
)";

const char* kLoveConf = R"(
function love.conf(t)
    t.window.width = 64
    t.window.height = 64
    t.modules.audio = false
    t.modules.sound = false
    t.modules.joystick = false
end
)";

// LÖVE's figures by particle count; empty when the peer is not there.
const std::map<int, PeerFrame>& loveFrames() {
    static const std::map<int, PeerFrame> frames = [] {
        std::map<int, PeerFrame> result;
        if (std::system("command -v love >/dev/null 2>&1") != 0)
            return result;
        const std::filesystem::path folder = std::filesystem::temp_directory_path() / "vek_particles_love_peer";
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "main.lua") << kLoveMain;
        std::ofstream(folder / "conf.lua") << kLoveConf;
        const char* display = std::getenv("DISPLAY");
        const std::string runner = display && *display ? "" : "xvfb-run -a ";
        const std::string command = "timeout 300 " + runner + "love '" + folder.string() + "' 2>/dev/null";
        if (FILE* out = popen(command.c_str(), "r")) {
            char line[256];
            while (std::fgets(line, sizeof line, out)) {
                int n = 0;
                PeerFrame frame;
                if (std::sscanf(line, "love %d %d %lf %lf", &n, &frame.count, &frame.updateMs, &frame.drawMs) == 4)
                    result[n] = frame;
            }
            pclose(out);
        }
        std::filesystem::remove_all(folder);
        return result;
    }();
    return frames;
}

engine::spParticleSystem steadyEmitter(int n, const engine::ResAnim* image) {
    engine::spParticleSystem ps = bench_particles::benchEmitter(static_cast<uint32_t>(n), image);
    ps->setPsPosition(32, 32);
    engine::UpdateState step;
    step.dt = kDt;
    for (int i = 0; i < kWarmUpFrames; ++i)
        ps->doUpdate(step);
    return ps;
}

struct FrameTimes {
    double updateMs = 0;
    double drawMs = 0;
    double heapAllocationsPerFrame = 0;
    unsigned particles = 0;
};

// Every iteration steps the steady emitter of `n` and draws it through the
// standard material over `renderer`, onto the 64 x 64 target as LÖVE's
// window (pixels, not the unit square); the two are timed apart.
FrameTimes timeFrames(benchmark::State& state, int n, engine::STDRenderer& renderer) {
    const engine::spResAnim image = bench_particles::whitePicture();
    engine::spParticleSystem ps = steadyEmitter(n, image.get());
    engine::STDMaterial material(&renderer);
    const engine::RectF clip(0, 0, 64, 64);
    engine::RenderState rs;
    rs.clip = &clip;
    rs.material = &material;
    engine::UpdateState step;
    step.dt = kDt;
    auto draw = [&] {
        renderer.setOrthoViewProjection(64, 64, false);
        engine::Material::setCurrent(&material);
        ps->doRender(rs);
        engine::Material::setCurrent(nullptr);
    };
    draw();  // the first draw compiles the shader variant

    double updateSeconds = 0;
    double drawSeconds = 0;
    long long frames = 0;
    const long long allocationsBefore = bench::heapAllocations.load();
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        ps->doUpdate(step);
        const Clock::time_point t1 = Clock::now();
        draw();
        const Clock::time_point t2 = Clock::now();
        updateSeconds += std::chrono::duration<double>(t1 - t0).count();
        drawSeconds += std::chrono::duration<double>(t2 - t1).count();
        ++frames;
    }
    const double allocations = double(bench::heapAllocations.load() - allocationsBefore);
    return {updateSeconds * 1000 / double(frames), drawSeconds * 1000 / double(frames),
            allocations / double(frames), ps->getCount()};
}

void particleFrame(benchmark::State& state) {
    if (!bench_support::ensureGlContext()) {
        state.SkipWithError("no GL context");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    engine::STDRenderer renderer;
    const FrameTimes times = timeFrames(state, n, renderer);
    state.counters["particles"] = double(times.particles);
    state.counters["update_ms"] = times.updateMs;
    state.counters["draw_ms"] = times.drawMs;
    state.counters["heap_allocs_per_frame"] = times.heapAllocationsPerFrame;
    const auto& love = loveFrames();
    const auto peer = love.find(n);
    if (peer == love.end()) {
        state.SetLabel("no LÖVE peer: `love` is not installed, or it did not run");
        return;
    }
    state.counters["love_particles"] = double(peer->second.count);
    state.counters["love_update_ms"] = peer->second.updateMs;
    state.counters["love_draw_ms"] = peer->second.drawMs;
    const double loveFrame = peer->second.updateMs + peer->second.drawMs;
    state.counters["frame_vs_love"] = loveFrame > 0 ? (times.updateMs + times.drawMs) / loveFrame : 0;
}

void particleFrameOwnPart(benchmark::State& state) {
    if (!bench_support::ensureGlContext()) {
        state.SkipWithError("no GL context");
        return;
    }
    engine::VideoDriverNull nothing;
    engine::STDRenderer renderer(&nothing);
    const FrameTimes times = timeFrames(state, static_cast<int>(state.range(0)), renderer);
    state.counters["particles"] = double(times.particles);
    state.counters["update_ms"] = times.updateMs;
    state.counters["draw_list_ms"] = times.drawMs;
}

}  // namespace

BENCHMARK(particleFrameOwnPart)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(particleFrame)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
