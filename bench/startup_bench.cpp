// The terminal program on its bundled demo, as a separate process (the
// program's own build with the frame probe, build/app/quva_probe): the time
// from process start to its first presented frame of the demo scene, and
// the frame time and heap allocations of steady frames of that scene.
// Run from the build tree; the demo as the build publishes it (<build>/demo)
// is copied into a temporary folder. The start is also set beside a bare
// SDL + GL program's (startup_floor) and an empty LOVE game's when a `love`
// program is on PATH.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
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

// One run of the demo: milliseconds from its process start to its first
// presented frame, or a negative value when it did not run.
double demoStartMs() {
    const Run run = runDemo("frames", 10);
    const double presented = valueOf(run.out, "first-frame-presented-ns");
    if (!run.ok || presented < 0)
        return -1;
    return (presented - double(run.startNs)) / 1e6;
}

void BM_StartToFirstPresentedFrame(benchmark::State& state) {
    for (auto _ : state) {
        const double ms = demoStartMs();
        if (ms < 0) {
            state.SkipWithError("the demo did not run");
            return;
        }
        state.SetIterationTime(ms / 1e3);
    }
}
BENCHMARK(BM_StartToFirstPresentedFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// An empty LOVE game on the same machine, when a `love` program happens to be
// on PATH (it is never a dependency): the time from its process start to its
// first presented frame, seen as the line its present hook writes.
std::string lovePath() {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':'))
        if (!folder.empty() && access((fs::path(folder) / "love").c_str(), X_OK) == 0)
            return (fs::path(folder) / "love").string();
    return "";
}

// Runs a program with the display settings of the runs above and times it
// from its process start until the first line it writes: the line a program
// writes once its first frame is presented.
double msToFirstLine(const std::string& program, const std::string& argument, const std::string& folder) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return -1;
    const uint64_t start = monotonicNs();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeEnds[1], 1);
        close(pipeEnds[0]);
        setenv("SDL_VIDEODRIVER", getenv("SDL_VIDEODRIVER") ? getenv("SDL_VIDEODRIVER") : "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("XDG_DATA_HOME", (folder + "/xdg").c_str(), 1);
        if (argument.empty())
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        else
            execl(program.c_str(), program.c_str(), argument.c_str(), static_cast<char*>(nullptr));
        _exit(122);
    }
    close(pipeEnds[1]);
    double ms = -1;
    char line[64];
    if (read(pipeEnds[0], line, sizeof line) > 0)
        ms = double(monotonicNs() - start) / 1e6;
    close(pipeEnds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        ms = -1;
    return ms;
}

double loveStartMs(const std::string& love) {
    std::string folder = (fs::temp_directory_path() / "quva-bench-love-XXXXXX").string();
    if (!mkdtemp(folder.data()))
        return -1;
    std::ofstream(fs::path(folder) / "main.lua") << R"(
        local present = love.graphics.present
        love.graphics.present = function(...)
            present(...)
            io.write('presented\n') io.flush()
            love.event.quit()
        end
    )";
    const double ms = msToFirstLine(love, folder, folder);
    fs::remove_all(folder);
    return ms;
}

// The bare SDL + GL program beside this benchmark (startup_floor.cpp): what
// any game pays on this machine before its first drawn frame shows.
double floorStartMs() {
    return msToFirstLine((buildTree() / "bench" / "startup_floor").string(), "", fs::temp_directory_path().string());
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The start-up goal: at most 0.8 of an empty LOVE game's start on the same
// machine. Without `love` the target is the one measured on the machine the
// goal was set on (0.8 of 257 ms); it is machine-relative, so the comparison
// only means something there. Runs alternate to share the machine's moods.
void BM_StartAgainstEmptyLoveGame(benchmark::State& state) {
    const std::string love = lovePath();
    constexpr double kReferenceLoveMs = 257;
    for (auto _ : state) {
        std::vector<double> ours;
        std::vector<double> theirs;
        std::vector<double> floorRuns;
        for (int round = 0; round < 7; ++round) {
            const double ms = demoStartMs();
            const double floorMs = floorStartMs();
            if (ms < 0 || floorMs < 0) {
                state.SkipWithError(ms < 0 ? "the demo did not run" : "the bare SDL + GL program did not run");
                return;
            }
            ours.push_back(ms);
            floorRuns.push_back(floorMs);
            if (!love.empty()) {
                const double ms = loveStartMs(love);
                if (ms < 0) {
                    state.SkipWithError("the empty LOVE game did not present a frame");
                    return;
                }
                theirs.push_back(ms);
            }
        }
        const double oursMs = median(ours);
        const double loveMs = theirs.empty() ? kReferenceLoveMs : median(theirs);
        state.SetIterationTime(oursMs / 1e3);
        state.counters["ours_ms"] = oursMs;
        state.counters["love_ms"] = loveMs;
        state.counters["love_measured"] = theirs.empty() ? 0 : 1;
        state.counters["target_ms"] = 0.8 * loveMs;
        state.counters["ratio"] = oursMs / loveMs;
        // The floor: the bare program's start on the same machine, and how
        // much of ours lies above it.
        const double floorMs = median(floorRuns);
        state.counters["floor_ms"] = floorMs;
        state.counters["above_floor_ms"] = oursMs - floorMs;
    }
}
BENCHMARK(BM_StartAgainstEmptyLoveGame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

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
        // Of those, the ones the GL driver makes for its own draws.
        state.counters["gl_driver_allocs"] = valueOf(run.out, "gl-driver-allocations-per-frame");
    }
}
BENCHMARK(BM_SteadyDemoFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(1);

}  // namespace
