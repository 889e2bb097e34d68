// The longest frame while pictures arrive: a 4096 x 4096 PNG requested beside
// an 8 x 8 one, against the 8 x 8 one alone, through the loader (decoded on
// its file thread) and onto the GL (llvmpipe here) in bands within the
// per-frame upload budget; and the same with the whole upload in one frame.
// Frames are paced at 60 a second, as the host paces them; a frame is the
// loader's pump followed by glFinish, so that the GL's share of the upload
// falls in the frame that asked for it. Counters: longest_frame_ms and
// next_longest_frame_ms (the longest but one of a run; worst of the runs),
// frames (until both pictures are shown, mean of the runs).
// Beside them, the frame that a delivery made when the main thread decoded
// the picture and uploaded it whole (what it did before the loader's
// threads decoded): the decode of the checked file, then the animation
// made from the decoded image.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>
#include <png.h>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "bench/bench_bundle_folder.h"
#include "bundle/res_async_loader.h"
#include "bundle/res_collector.h"
#include "bundle/script_resources.h"
#include "bundle/vek_res_anim.h"
#include "engine/res/resources.h"
#include "tools/bundle_writer/bundle_writer.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kLarge = 4096;
constexpr auto kFrame = std::chrono::microseconds(16667);

// Smooth gradients with some noise, as drawn game art: it compresses like
// real pictures rather than like flat colour.
std::string pngPicture(int side) {
    std::vector<uint8_t> pixels(size_t(side) * size_t(side) * 4);
    uint32_t noise = 12345;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            noise = noise * 1664525u + 1013904223u;
            uint8_t* p = &pixels[(size_t(y) * size_t(side) + size_t(x)) * 4];
            p[0] = uint8_t(x / 16 + (noise >> 29));
            p[1] = uint8_t(y / 16);
            p[2] = uint8_t((x + y) / 32 + (noise >> 30));
            p[3] = uint8_t(((x / 256 + y / 256) % 2) ? 255 : (x + y) / 32);
        }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(side);
    image.height = png_uint_32(side);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr))
        throw std::runtime_error(image.message);
    std::string file(size, '\0');
    if (!png_image_write_to_memory(&image, file.data(), &size, 0, pixels.data(), 0, nullptr))
        throw std::runtime_error(image.message);
    file.resize(size);
    return file;
}

bundle_writer::BundleItem pictureItem(const std::string& name, uint64_t hash, int side) {
    bundle_writer::BundleItem item{.name = name + "?1010?1?0?", .nameHash = hash, .content = pngPicture(side),
                                   .block = 2, .kind = bundle::kResKindImage, .names = {}};
    item.width = item.height = uint16_t(side);
    return item;
}

// The published bundle in a scratch folder (the working folder, the default
// base location) and the GL context, made once.
class ArrivalScene {
public:
    static ArrivalScene& instance() {
        static ArrivalScene scene;
        return scene;
    }
    bool ok() const { return _ok; }
    // The plain bundle, read anew for each arrival.
    const std::vector<uint8_t>& plainBundle() const { return _plain; }

private:
    ArrivalScene() {
        _folder = bench_support::enterBundleFolder("vek-picture-arrival");
        if (_folder.empty())
            return;
        _bundle.items.push_back(pictureItem("small.png", 0x5A11, 8));
        _bundle.items.push_back(pictureItem("large.png", 0x1A26E, kLarge));
        _bundle.writeFiles(_folder.string(), "0000000000005a11", 0x5a11);
        _plain = _bundle.plain();
        bundle::ResCollector::instance().setFlatCache();
        _ok = true;
    }
    ~ArrivalScene() {
        bundle::ResAsyncLoader::releaseAll();
        bundle::ResCollector::instance().release();
        std::error_code ignored;
        fs::remove_all(_folder, ignored);
    }

    bool _ok = false;
    fs::path _folder;
    bundle_writer::BundleFile _bundle;
    std::vector<uint8_t> _plain;
};

struct Arrival {
    double longestMs = 0;
    double nextLongestMs = 0;  // the longest but one
    int frames = 0;
};

// One arrival from a fresh bundle: the pictures named requested, then
// paced frames until every one of them has its frame.
Arrival arrive(const std::vector<std::string>& names) {
    auto compiled = std::make_shared<bundle::CompiledScripts>();
    compiled->read(ArrivalScene::instance().plainBundle());
    bundle::ResCollector::instance().setBundle(compiled);
    engine::spResources collection(new engine::Resources());
    std::vector<engine::spResAnim> pictures;
    for (const std::string& name : names)
        pictures.push_back(bundle::obtainImage(*collection, name, bundle::ResCollectorProp(), 1.0f));
    bundle::ResAsyncLoader::start([] {});
    Arrival arrival;
    const auto shown = [&] {
        return std::all_of(pictures.begin(), pictures.end(), [](const auto& p) { return p->getFramesCount() == 1; });
    };
    Clock::time_point next = Clock::now();
    while (!shown()) {
        std::this_thread::sleep_until(next);
        const Clock::time_point begin = Clock::now();
        bundle::ResAsyncLoader::pump();
        glFinish();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
        arrival.nextLongestMs = std::max(arrival.nextLongestMs, std::min(ms, arrival.longestMs));
        arrival.longestMs = std::max(arrival.longestMs, ms);
        ++arrival.frames;
        next = std::max(next + kFrame, begin);
    }
    pictures.clear();
    collection = nullptr;
    bundle::ResAsyncLoader::reset();
    return arrival;
}

// state.range(0): 1 with the large picture beside the small one; range(1):
// the upload budget of a frame in MiB, 0 for the whole upload in one frame.
void BM_LongestFrameWhilePicturesArrive(benchmark::State& state) {
    if (!ArrivalScene::instance().ok()) {
        state.SkipWithError("no GL context");
        return;
    }
    const bool large = state.range(0) != 0;
    const uint64_t budget = state.range(1) > 0 ? uint64_t(state.range(1)) << 20 : uint64_t(1) << 40;
    const uint64_t before = bundle::ResAsyncLoader::limits().uploadBytesPerFrame;
    bundle::ResAsyncLoader::limits().uploadBytesPerFrame = budget;
    double longest = 0;
    double nextLongest = 0;
    long frames = 0;
    for (auto _ : state) {
        const Arrival arrival = arrive(large ? std::vector<std::string>{"small.png", "large.png"}
                                             : std::vector<std::string>{"small.png"});
        longest = std::max(longest, arrival.longestMs);
        nextLongest = std::max(nextLongest, arrival.nextLongestMs);
        frames += arrival.frames;
    }
    bundle::ResAsyncLoader::limits().uploadBytesPerFrame = before;
    state.counters["longest_frame_ms"] = longest;
    state.counters["next_longest_frame_ms"] = nextLongest;
    state.counters["frames"] = benchmark::Counter(double(frames), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LongestFrameWhilePicturesArrive)
    ->ArgNames({"large", "budget_MiB"})
    ->Args({0, 4})
    ->Args({1, 4})
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void BM_FrameDecodingAndUploadingOnTheMainThread(benchmark::State& state) {
    if (!ArrivalScene::instance().ok()) {
        state.SkipWithError("no GL context");
        return;
    }
    double longest = 0;
    for (auto _ : state) {
        auto compiled = std::make_shared<bundle::CompiledScripts>();
        compiled->read(ArrivalScene::instance().plainBundle());
        bundle::ResCollector::instance().setBundle(compiled);
        const auto item = bundle::ResCollector::instance().findImage("large.png", bundle::ResCollectorProp());
        std::vector<uint8_t> bytes;
        if (!bundle::ResCollector::instance().readCachedFile(*item, bytes, engine::ReportError)) {
            state.SkipWithError("no picture file");
            return;
        }
        bundle::spVekResAnim anim(new bundle::VekResAnim());
        const Clock::time_point begin = Clock::now();
        item->info->takeData(bytes);
        anim->initFromItem(item);
        glFinish();
        longest = std::max(longest, std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
    }
    state.counters["longest_frame_ms"] = longest;
}
BENCHMARK(BM_FrameDecodingAndUploadingOnTheMainThread)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
