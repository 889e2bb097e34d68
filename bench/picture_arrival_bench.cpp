// The longest frame while a picture a studio makes arrives and is first
// drawn: an 8192 x 8192 or a 16384 x 16384 PNG requested beside an 8 x 8
// one, against the 8 x 8 one alone, in the same run (alternating rounds),
// through the loader (read and decoded on its file thread only once a world
// asks for it) and onto the GL (llvmpipe here): made and filled on the
// texture maker's thread and context, or without it on the main thread in
// bands within the per-frame upload budget. Frames are unpaced, as with gl_swap_interval = 0:
// a frame is the loader's pump, a draw of every picture shown so far (a
// quad of its texture) and glFinish, so that the GL's share of the upload
// and of the first draw falls in the frame that asked for it. The bundle
// holds all three pictures, so the 8 x 8 world alone also shows what the
// pictures it does not ask for cost it.
// Counters: longest_frame_ms (worst of the runs), small_alone_ms (the same
// for the 8 x 8 world alone), ratio (their quotient), frames (mean, until
// every picture was shown and drawn), peak_over_texture (the rise of the
// resident set's peak over the arrival, over the large texture's bytes:
// the pixels decoded and the texture llvmpipe keeps both count).
// Beside them, the frame that a delivery made when the main thread decoded
// the picture and uploaded it whole (what it did before the loader's
// threads decoded): the decode of the checked file, then the animation
// made from the decoded image.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>
#include <png.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_bundle_folder.h"
#include "bundle/res_async_loader.h"
#include "bundle/res_collector.h"
#include "bundle/script_resources.h"
#include "bundle/vek_res_anim.h"
#include "engine/render/texture_maker.h"
#include "engine/res/resources.h"
#include "tools/bundle_writer/bundle_writer.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kSides[] = {8192, 16384};

// Smooth gradients with some noise, as drawn game art: it compresses like
// real pictures rather than like flat colour. Written row by row, so that
// making a 16384 x 16384 picture holds one row of its pixels.
std::string pngPicture(int side) {
    std::string file;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        throw std::runtime_error("cannot write the picture");
    }
    png_set_write_fn(
        png, &file,
        [](png_structp p, png_bytep data, png_size_t size) {
            static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), size);
        },
        nullptr);
    png_set_compression_level(png, 3);
    png_set_IHDR(png, info, png_uint_32(side), png_uint_32(side), 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<uint8_t> row(size_t(side) * 4);
    uint32_t noise = 12345;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            noise = noise * 1664525u + 1013904223u;
            uint8_t* p = &row[size_t(x) * 4];
            p[0] = uint8_t(x / 16 + (noise >> 29));
            p[1] = uint8_t(y / 16);
            p[2] = uint8_t((x + y) / 32 + (noise >> 30));
            p[3] = uint8_t(((x / 256 + y / 256) % 2) ? 255 : (x + y) / 32);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return file;
}

std::string pictureName(int side) { return "art/picture" + std::to_string(side) + ".png"; }

bundle_writer::BundleItem pictureItem(int side, uint64_t hash) {
    bundle_writer::BundleItem item{.name = pictureName(side) + "?1010?1?0?", .nameHash = hash,
                                   .content = pngPicture(side), .block = 2, .kind = bundle::kResKindImage,
                                   .names = {}};
    item.width = item.height = uint16_t(side);
    return item;
}

// The resident set's peak (VmHWM) and its present size, in bytes.
uint64_t statusBytes(const char* field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0)
            return std::stoull(line.substr(std::string(field).size())) * 1024;
    return 0;
}
// Sets the peak back to the present size.
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// A quad drawn with a texture over the whole window, as a sprite of the
// picture would be.
class QuadDrawer {
public:
    QuadDrawer() {
        const char* vertex = "attribute vec2 p; varying vec2 uv; void main() { uv = p * 0.5 + 0.5; "
                             "gl_Position = vec4(p, 0.0, 1.0); }";
        const char* fragment = "precision mediump float; varying vec2 uv; uniform sampler2D t; "
                               "void main() { gl_FragColor = texture2D(t, uv); }";
        _program = glCreateProgram();
        glAttachShader(_program, compile(GL_VERTEX_SHADER, vertex));
        glAttachShader(_program, compile(GL_FRAGMENT_SHADER, fragment));
        glBindAttribLocation(_program, 0, "p");
        glLinkProgram(_program);
    }
    void draw(unsigned texture) {
        static const float corners[] = {-1, -1, 1, -1, -1, 1, 1, 1};
        glUseProgram(_program);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, corners);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }

private:
    static unsigned compile(unsigned kind, const char* text) {
        const unsigned shader = glCreateShader(kind);
        glShaderSource(shader, 1, &text, nullptr);
        glCompileShader(shader);
        return shader;
    }
    unsigned _program = 0;
};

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
    QuadDrawer& drawer() { return *_drawer; }

private:
    ArrivalScene() {
        _folder = bench_support::enterBundleFolder("vek-picture-arrival");
        if (_folder.empty())
            return;
        _bundle.items.push_back(pictureItem(8, 0x5A11));
        uint64_t hash = 0x1A260;
        for (const int side : kSides)
            _bundle.items.push_back(pictureItem(side, ++hash));
        _bundle.writeFiles(_folder.string(), "0000000000005a11", 0x5a11);
        _plain = _bundle.plain();
        bundle::ResCollector::instance().setFlatCache();
        _drawer = std::make_unique<QuadDrawer>();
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
    std::unique_ptr<QuadDrawer> _drawer;
};

struct Arrival {
    double longestMs = 0;
    int frames = 0;
    uint64_t peakRise = 0;  // of the resident set's peak over the arrival
};

// One arrival from a fresh bundle: the pictures named requested, then
// unpaced frames until every one of them has its frame and was drawn once.
Arrival arrive(const std::vector<std::string>& names) {
    auto compiled = std::make_shared<bundle::CompiledScripts>();
    compiled->read(ArrivalScene::instance().plainBundle());
    bundle::ResCollector::instance().setBundle(compiled);
    engine::spResources collection(new engine::Resources());
    std::vector<engine::spResAnim> pictures;
    const uint64_t before = statusBytes("VmRSS:");
    resetPeak();
    for (const std::string& name : names)
        pictures.push_back(bundle::obtainImage(*collection, name, bundle::ResCollectorProp(), 1.0f));
    bundle::ResAsyncLoader::start([] {});
    Arrival arrival;
    std::vector<bool> drawn(pictures.size(), false);
    while (std::find(drawn.begin(), drawn.end(), false) != drawn.end()) {
        const Clock::time_point begin = Clock::now();
        bundle::ResAsyncLoader::pump();
        for (size_t i = 0; i < pictures.size(); ++i)
            if (pictures[i]->getFramesCount() == 1) {
                ArrivalScene::instance().drawer().draw(pictures[i]->getFrame(0).getBaseTexture()->getHandle());
                drawn[i] = true;
            }
        glFinish();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
        arrival.longestMs = std::max(arrival.longestMs, ms);
        ++arrival.frames;
    }
    arrival.peakRise = statusBytes("VmHWM:") - std::min(before, statusBytes("VmHWM:"));
    pictures.clear();
    collection = nullptr;
    bundle::ResAsyncLoader::reset();
    bundle::ResAsyncLoader::pump();
    return arrival;
}

// The texture maker on a context shared with the benchmark's, as the
// host's service list starts it; null when none can be made.
engine::TextureMaker* textureMaker() {
    static const std::unique_ptr<engine::TextureMaker> maker = engine::TextureMaker::create();
    return maker.get();
}

// state.range(0): the large picture's side, beside the small one; each
// round is the small world alone, then the small and the large one.
// state.range(1): 1 with the texture maker (the large texture made and
// filled on its thread), 0 without (made on the main thread, filled in
// bands over frames: where no shared context can be had).
void BM_LongestFrameWhilePicturesArrive(benchmark::State& state) {
    if (!ArrivalScene::instance().ok()) {
        state.SkipWithError("no GL context");
        return;
    }
    const bool withMaker = state.range(1) != 0;
    if (withMaker && !textureMaker()) {
        state.SkipWithError("no shared GL context");
        return;
    }
    engine::TextureMaker::setInstance(withMaker ? textureMaker() : nullptr);
    // The first draw of the run compiles the quad's shaders: not a
    // picture's cost.
    static const bool warmed = (arrive({pictureName(8)}), true);
    (void)warmed;
    const int side = int(state.range(0));
    double longest = 0;
    double alone = 0;
    double peak = 0;
    long frames = 0;
    for (auto _ : state) {
        alone = std::max(alone, arrive({pictureName(8)}).longestMs);
        const Arrival arrival = arrive({pictureName(8), pictureName(side)});
        longest = std::max(longest, arrival.longestMs);
        peak = std::max(peak, double(arrival.peakRise) / (double(side) * double(side) * 4));
        frames += arrival.frames;
    }
    state.counters["longest_frame_ms"] = longest;
    state.counters["small_alone_ms"] = alone;
    state.counters["ratio"] = alone > 0 ? longest / alone : 0;
    state.counters["peak_over_texture"] = peak;
    state.counters["frames"] = benchmark::Counter(double(frames), benchmark::Counter::kAvgIterations);
    engine::TextureMaker::setInstance(nullptr);
}
BENCHMARK(BM_LongestFrameWhilePicturesArrive)
    ->ArgNames({"side", "maker"})
    ->Args({8192, 1})
    ->Args({16384, 1})
    ->Args({8192, 0})
    ->Args({16384, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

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
        const auto item = bundle::ResCollector::instance().findImage(pictureName(8192), bundle::ResCollectorProp());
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
BENCHMARK(BM_FrameDecodingAndUploadingOnTheMainThread)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
