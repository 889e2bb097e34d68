// A game-sized skeleton through the skeleton actor: 50 bones, 30 slots (28
// regions and two meshes of 300 vertices weighted to two bones each), one
// animation on every bone playing in a loop, with and without a clipping
// attachment over the whole draw order (a square round it all, or a star
// across it that cuts most slots); and a skeleton whose chain of 24
// bones, each showing a region, follows a weighted path of four curves that
// two animated bones bend, the chain sliding along it. Per frame: the update
// (state update, apply, world transforms) and the draw into the renderer's
// batch through a driver that only counts, the batches drawn and the heap
// allocations of a steady frame; then 100 such skeletons.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_gl_context.h"
#include "bench/heap_allocation_count.h"
#include "engine/render/video_driver_null.h"
#include "engine/scene/draw/std_material.h"
#include "engine/spine/spine_actor.h"
#include "spine/skeleton_json.h"

namespace {

// Has to stay above kRegions + 2, because slot i hangs on bone i + 1: the last of the 30 slots,
// s29, needs b30.
constexpr int kBones = 50;
constexpr int kRegions = 28;
constexpr int kMeshColumns = 20, kMeshRows = 15;  // 300 vertices

// Counts the batches; keeps nothing, so the frame's allocations are the actor's own.
class CountingDriver : public engine::VideoDriverNull {
public:
    void drawIndexed(PrimitiveType, const engine::VertexDeclaration*, const void*, unsigned, const uint16_t*,
                     unsigned) override {
        ++draws;
    }
    int draws = 0;
};

// Gives each atlas page the renderer's shared white texture instead of reading an image. The pages
// don't own that texture, so unload has nothing to free. The pointer is taken while the atlas is
// being built, so STDRenderer::white must be set before a Rig is made.
class WhitePages : public spine::TextureLoader {
public:
    void load(spine::AtlasPage& page, const std::string&) override {
        page.setRendererObject(engine::STDRenderer::white.get());
    }
    void unload(void*) override {}
};

// Builds a grid mesh whose vertices are each written as a bone count followed by bone index, x, y
// and weight for each bone. That makes 9 numbers a vertex, 2,700 in all against 600 uvs, and this
// difference in length is how Spine's JSON tells a weighted mesh from a plain one.
std::string meshJson(int firstBone) {
    std::string uvs, vertices, triangles;
    for (int r = 0; r < kMeshRows; ++r) {
        for (int c = 0; c < kMeshColumns; ++c) {
            const float u = float(c) / (kMeshColumns - 1), v = float(r) / (kMeshRows - 1);
            uvs += (uvs.empty() ? "" : ",") + std::to_string(u) + "," + std::to_string(v);
            // Weighted to two neighbouring bones, half each.
            vertices += std::string(vertices.empty() ? "" : ",") + "2," + std::to_string(firstBone) + "," +
                        std::to_string(c * 4) + "," + std::to_string(r * 4) + ",0.5," + std::to_string(firstBone + 1) +
                        "," + std::to_string(c * 4 - 10) + "," + std::to_string(r * 4) + ",0.5";
            // The last row and column start no cell, which leaves 19 * 14 = 266 cells of two
            // triangles each. The cell at r = 0, c = 0 gives 0, 1, 21 and 21, 20, 0.
            if (r + 1 < kMeshRows && c + 1 < kMeshColumns) {
                const int i = r * kMeshColumns + c;
                for (int k : {i, i + 1, i + kMeshColumns + 1, i + kMeshColumns + 1, i + kMeshColumns, i})
                    triangles += (triangles.empty() ? "" : ",") + std::to_string(k);
            }
        }
    }
    return R"({"type": "mesh", "path": "r", "uvs": [)" + uvs + R"(], "vertices": [)" + vertices + R"(], "triangles": [)" +
           triangles + "]}";
}

// The clip polygon: a square around the whole skeleton, or a five-pointed
// star across it (points 80 out, notches 35 in), which cuts most slots.
std::string clipVertices(bool across) {
    // Both results begin with the vertex count and leave the object open, because the caller puts
    // them straight after "vertexCount": and adds the closing brace itself.
    if (!across)
        return "4, \"vertices\": [-200,-200, 200,-200, 200,200, -200,200]";
    std::string vertices;
    for (int i = 0; i < 10; ++i) {
        // Ten steps of 36 degrees, with even points on the outer radius and odd ones on the inner.
        // Point 0 lies at 0.3 radians and radius 80, about (76.4, 23.6).
        const double angle = 0.3 + i * 3.14159265358979 / 5, radius = i % 2 ? 35 : 80;
        vertices += std::string(i ? "," : "") + std::to_string(radius * std::cos(angle)) + "," +
                    std::to_string(radius * std::sin(angle));
    }
    return "10, \"vertices\": [" + vertices + "]";
}

// Grows the bones, slots, attachments and timelines side by side as JSON text and joins them at
// the end. Bones are referred to by name in the slots and timelines but by index in the mesh
// vertices, so b0 to b49 must be written in order.
std::string skeletonJson(bool clipped, bool across = false) {
    std::string bones = R"({"name": "b0"})", slots, attachments, timelines;
    for (int i = 1; i < kBones; ++i) {
        // The parent (i - 1) / 2 makes a binary tree: b49 hangs on b24, then b11, b5, b2 and b0. A
        // parent always has a lower number than its child, so it is already listed when the reader
        // looks it up.
        bones += R"(, {"name": "b)" + std::to_string(i) + R"(", "parent": "b)" + std::to_string((i - 1) / 2) +
                 R"(", "x": 12, "rotation": )" + std::to_string(i % 7 * 5) + R"(, "length": 12})";
        // The angle goes from 0 to 20 degrees and back within 1 s, so the loop closes without a
        // jump. A curve belongs to the span after its key: the way up is linear and the way back
        // is eased. The root b0 gets no timeline.
        timelines += std::string(i > 1 ? "," : "") + R"("b)" + std::to_string(i) +
                     R"(": {"rotate": [{"time": 0}, {"time": 0.5, "angle": 20, "curve": 0.25, "c2": 0, "c3": 0.75, "c4": 1}, {"time": 1}]})";
    }
    // The clip slot comes first and names no end slot, so it covers each slot drawn after it. Its
    // text carries its own trailing comma, since the loop below writes none before s0.
    if (clipped) {
        slots += R"({"name": "clip", "bone": "b0", "attachment": "clip"},)";
        attachments += R"("clip": {"clip": {"type": "clipping", "vertexCount": )" + clipVertices(across) + "}},";
    }
    for (int i = 0; i < kRegions + 2; ++i) {
        const std::string name = "s" + std::to_string(i);
        const bool mesh = i >= kRegions;
        slots += std::string(i ? "," : "") + R"({"name": ")" + name + R"(", "bone": "b)" + std::to_string(i + 1) +
                 R"(", "attachment": "a"})";
        // Slots 28 and 29 take the meshes, weighted to bones 10 and 11, and 11 and 12. Their
        // vertices follow those bones, not the slot's own b29 or b30.
        attachments += std::string(i ? "," : "") + "\"" + name + R"(": {"a": )" +
                       (mesh ? meshJson(i - kRegions + 10) : std::string(R"({"path": "r", "width": 16, "height": 16})")) +
                       "}";
    }
    return R"({"bones": [)" + bones + R"(], "slots": [)" + slots + R"(], "skins": [{"name": "default", "attachments": {)" +
           attachments + R"(}}], "animations": {"run": {"bones": {)" + timelines + "}}}}";
}

constexpr int kChain = 24;

// Four curves through five points along x, weighted to `ctlA` (the first
// half) and `ctlB` (the second); each point has its handles 25 to either side.
std::string pathJson() {
    std::string vertices;
    for (int point = 0; point < 5; ++point) {
        // Indexes into the bone list of pathSkeletonJson, where ctlA is 1 and ctlB is 2; a bone
        // inserted before them would bend the wrong part. The x values are local to the bone:
        // point 3 is 300 - 300 = 0 on ctlB, which itself stands at 300.
        const int bone = point < 3 ? 1 : 2;
        const float x = float(point * 100 - (point < 3 ? 0 : 300)), y = point % 2 ? 40.0f : -40.0f;
        // Incoming handle, point, outgoing handle, each bound to one bone at full weight. Five
        // points give the 15 vertices declared below.
        for (float dx : {-25.0f, 0.0f, 25.0f})
            vertices += std::string(vertices.empty() ? "" : ",") + "1," + std::to_string(bone) + "," +
                        std::to_string(x + dx) + "," + std::to_string(y) + ",1";
    }
    // The format has one length for every three vertices, so 15 vertices need five entries
    // although the open path has four curves.
    return R"({"type": "path", "vertexCount": 15, "lengths": [110, 220, 330, 440, 440], "vertices": [)" + vertices +
           "]}";
}

std::string pathSkeletonJson() {
    std::string bones = R"({"name": "root"}, {"name": "ctlA", "parent": "root"}, {"name": "ctlB", "parent": "root", "x": 300})";
    std::string slots = R"({"name": "path", "bone": "root", "attachment": "path"})";
    std::string attachments = R"("path": {"path": )" + pathJson() + "}";
    std::string chain;
    for (int i = 0; i < kChain; ++i) {
        const std::string name = "c" + std::to_string(i);
        // Each link is the child of the one before and starts at its tip, 15 along. With spacing 1
        // in length mode the constraint then sets the links 16 apart on the path.
        bones += R"(, {"name": ")" + name + R"(", "parent": ")" + (i ? "c" + std::to_string(i - 1) : "root") +
                 R"(", "x": )" + (i ? "15" : "0") + R"(, "length": 15})";
        slots += R"(, {"name": ")" + name + R"(", "bone": ")" + name + R"(", "attachment": "a"})";
        attachments += ",\"" + name + R"(": {"a": {"path": "r", "width": 16, "height": 8}})";
        chain += std::string(i ? "," : "") + "\"" + name + "\"";
    }
    const std::string swing = R"({"time": 0}, {"time": 0.5, "angle": 25, "curve": 0.25, "c2": 0, "c3": 0.75, "c4": 1}, {"time": 1})";
    // The position runs from 0 to 0.4 of the path's length, as no position mode is given and
    // percent is the default. Its last key differs from its first, so the chain jumps back
    // whenever the animation loops.
    return R"({"bones": [)" + bones + R"(], "slots": [)" + slots + R"(], "path": [{"name": "follow", "bones": [)" + chain +
           R"(], "target": "path", "spacingMode": "length", "rotateMode": "chain", "spacing": 1}],
           "skins": [{"name": "default", "attachments": {)" + attachments +
           R"(}}], "animations": {"run": {"bones": {"ctlA": {"rotate": [)" + swing + R"(]}, "ctlB": {"rotate": [)" +
           swing + R"(]}}, "path": {"follow": {"position": [{"time": 0}, {"time": 1, "position": 0.4}]}}}}})";
}

enum class Kind { Plain, Clipped, ClippedAcross, Path };

// What all instances of one benchmark share: the atlas, the skeleton data and the animation state
// data. It must outlive each Instance made from it.
struct Rig {
    explicit Rig(Kind kind) {
        atlas = std::make_unique<spine::Atlas>("p.png\nsize: 16,16\nr\n  xy: 0,0\n  size: 16,16\n", "", &pages);
        spine::SkeletonJson reader(atlas.get());
        data = reader.readSkeletonData(kind == Kind::Path ? pathSkeletonJson()
                                                          : skeletonJson(kind != Kind::Plain, kind == Kind::ClippedAcross));
        // Stops the whole program when the reader rejects the generated JSON, since there would be
        // no skeleton to measure.
        if (!data)
            std::abort();
        stateData = std::make_unique<spine::AnimationStateData>(data.get());
    }
    // Declared before the atlas, which is given its address, so that it is destroyed after the
    // atlas.
    WhitePages pages;
    std::unique_ptr<spine::Atlas> atlas;
    std::unique_ptr<spine::SkeletonData> data;
    std::unique_ptr<spine::AnimationStateData> stateData;
};

// One skeleton with its own pose and track time. The actor is handed the addresses of the two
// members before it, so an Instance must not move; frames() keeps each one behind a unique_ptr for
// that reason. The actor is declared last and so lets go first.
struct Instance {
    Instance(const Rig& rig, float start) : skeleton(*rig.data), state(rig.stateData.get()), actor(new oxspine::SpineActor()) {
        state.setAnimation(0, "run", true)->setTrackTime(start);
        actor->setSkeleton(&skeleton);
        actor->setAnimationState(&state);
    }
    spine::Skeleton skeleton;
    spine::AnimationState state;
    engine::intrusive_ptr<oxspine::SpineActor> actor;
};

void frames(benchmark::State& state, Kind kind, int count) {
    if (!bench_support::ensureGlContext()) {
        state.SkipWithError("no GL context");
        return;
    }
    Rig rig(kind);
    std::vector<std::unique_ptr<Instance>> instances;
    // Spreads the start times over the 1 s loop, so the skeletons are in different poses: with 100
    // of them, number 25 starts at 0.25 s.
    for (int i = 0; i < count; ++i)
        instances.push_back(std::make_unique<Instance>(rig, float(i) / float(count)));
    CountingDriver recorder;
    engine::STDRenderer renderer(&recorder);
    engine::STDMaterial material(&renderer);
    engine::RenderState rs;
    rs.material = &material;
    engine::UpdateState step;
    step.dt = 16;
    // Runs one frame and adds its two times to the caller's sums. All updates come before the
    // first draw, which lets one clock reading between them split the costs.
    auto frame = [&](double& updateMs, double& drawMs) {
        const auto t0 = std::chrono::steady_clock::now();
        for (auto& instance : instances)
            instance->actor->doUpdate(step);
        const auto t1 = std::chrono::steady_clock::now();
        // Reset in each frame, so after the loop it holds the batches of the last frame, not a
        // total.
        recorder.draws = 0;
        for (auto& instance : instances)
            instance->actor->doRender(rs);
        // Done before the last clock reading, so its cost counts as drawing. It also keeps the
        // local material from staying current after this function returns.
        engine::Material::setCurrent(nullptr);
        const auto t2 = std::chrono::steady_clock::now();
        updateMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
        drawMs += std::chrono::duration<double, std::milli>(t2 - t1).count();
    };
    double updateMs = 0, drawMs = 0;
    // A whole loop of the animation (1 s), so that every kept buffer has met its largest frame.
    for (int warm = 0; warm < 70; ++warm)
        frame(updateMs, drawMs);
    // Drops the warm-up times; the averages below divide by the measured frames alone.
    updateMs = drawMs = 0;
    long long allocations = 0, measured = 0;
    for (auto _ : state) {
        const long long before = bench::heapAllocations.load();
        frame(updateMs, drawMs);
        allocations += bench::heapAllocations.load() - before;
        ++measured;
    }
    state.counters["update_ms"] = updateMs / double(measured);
    state.counters["draw_ms"] = drawMs / double(measured);
    state.counters["batches"] = double(recorder.draws);
    // An average, so a buffer that grows once in four frames shows as 0.25.
    state.counters["allocs_per_frame"] = double(allocations) / double(measured);
}

void BM_OneSkeleton(benchmark::State& state) { frames(state, Kind::Plain, 1); }
void BM_OneSkeletonClipped(benchmark::State& state) { frames(state, Kind::Clipped, 1); }
void BM_OneSkeletonClippedAcross(benchmark::State& state) { frames(state, Kind::ClippedAcross, 1); }
void BM_OneSkeletonOnAPath(benchmark::State& state) { frames(state, Kind::Path, 1); }
void BM_HundredSkeletons(benchmark::State& state) { frames(state, Kind::Plain, 100); }
void BM_HundredSkeletonsClipped(benchmark::State& state) { frames(state, Kind::Clipped, 100); }
void BM_HundredSkeletonsClippedAcross(benchmark::State& state) { frames(state, Kind::ClippedAcross, 100); }
void BM_HundredSkeletonsOnAPath(benchmark::State& state) { frames(state, Kind::Path, 100); }
BENCHMARK(BM_OneSkeleton)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneSkeletonClipped)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneSkeletonClippedAcross)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneSkeletonOnAPath)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HundredSkeletons)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HundredSkeletonsClipped)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HundredSkeletonsClippedAcross)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HundredSkeletonsOnAPath)->Unit(benchmark::kMillisecond);

}  // namespace

// Defines main outside the unnamed namespace. It also runs the benchmarks that other linked files
// register, so the program can have only one such line.
BENCHMARK_MAIN();
