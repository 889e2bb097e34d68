// The terminal program on its bundled demo, as a separate process (the
// program's own build with the frame probe, build/app/quva_probe): the time
// from process start to its first presented frame of the demo scene, and
// the frame time and heap allocations of steady frames of that scene.
// Run from the build tree; the demo as the build publishes it (<build>/demo)
// is copied into a temporary folder.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

uint64_t monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * 1000000000ull + uint64_t(now.tv_nsec);
}

fs::path buildTree() { return fs::read_symlink("/proc/self/exe").parent_path().parent_path(); }

struct Run {
    bool ok = false;
    uint64_t startNs = 0;
    std::string out;
};

// Runs the probe build on a fresh copy of the demo and collects its output.
Run runDemo(const std::string& probe, int frames) {
    Run result;
    std::string folder = (fs::temp_directory_path() / "quva-bench-XXXXXX").string();
    if (!mkdtemp(folder.data()))
        return result;
    fs::copy(buildTree() / "demo", folder, fs::copy_options::recursive);
    const fs::path outPath = fs::path(folder) / "run.out";
    const std::string program = (buildTree() / "app" / "quva_probe").string();
    result.startNs = monotonicNs();
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(folder.c_str()) != 0)
            _exit(120);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, 1);
        dup2(out, 2);
        setenv("SDL_VIDEODRIVER", getenv("SDL_VIDEODRIVER") ? getenv("SDL_VIDEODRIVER") : "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("HOME", folder.c_str(), 1);
        setenv("XDG_DATA_HOME", (folder + "/xdg").c_str(), 1);
        setenv("QUVA_PROBE", probe.c_str(), 1);
        setenv("QUVA_PROBE_FRAMES", std::to_string(frames).c_str(), 1);
        // Drawing as fast as it can: the vertical sync would measure the display.
        execl(program.c_str(), program.c_str(), "gl_swap_interval=0", static_cast<char*>(nullptr));
        _exit(122);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    std::ifstream in(outPath);
    std::ostringstream text;
    text << in.rdbuf();
    result.out = text.str();
    result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    fs::remove_all(folder);
    return result;
}

// The number after "key=" in the probe's lines, or a negative value.
double valueOf(const std::string& out, const std::string& key) {
    const size_t at = out.find(key + "=");
    return at == std::string::npos ? -1.0 : std::strtod(out.c_str() + at + key.size() + 1, nullptr);
}

void BM_StartToFirstPresentedFrame(benchmark::State& state) {
    for (auto _ : state) {
        const Run run = runDemo("frames", 10);
        const double presented = valueOf(run.out, "first-frame-presented-ns");
        if (!run.ok || presented < 0) {
            state.SkipWithError("the demo did not run");
            return;
        }
        state.SetIterationTime((presented - double(run.startNs)) / 1e9);
    }
}
BENCHMARK(BM_StartToFirstPresentedFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SteadyDemoFrame(benchmark::State& state) {
    for (auto _ : state) {
        const Run run = runDemo("frames", 600);
        const double median = valueOf(run.out, "median-us");
        if (!run.ok || median < 0) {
            state.SkipWithError("the demo did not run");
            return;
        }
        state.SetIterationTime(median / 1e6);
        state.counters["median_us"] = median;
        state.counters["p99_us"] = valueOf(run.out, "p99-us");
        state.counters["allocs_per_frame"] = valueOf(run.out, "allocations-per-frame");
    }
}
BENCHMARK(BM_SteadyDemoFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(1);

}  // namespace
