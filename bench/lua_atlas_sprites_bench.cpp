// Sprites from one atlas built from Lua, as a game builds its scene: a bundle
// image cut by a script into a described atlas, 10,000 and 50,000 rotated
// sprites showing its frames.
//   - frame time with the GL driver (llvmpipe here) onto a 1024 x 768 target,
//     the scene static and moved by a Lua loop every frame;
//   - the same walk on the recording driver (the CPU's part alone) and the
//     draw calls of one frame;
//   - ns per oxy.ResAnim lookup of an animation already in the collection
//     (by name and by description) and per AnimFrame:setResAnim.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>
#include <lua.hpp>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "app/all_bindings.h"
#include "base/vek_params.h"
#include "bench/bench_bundle_folder.h"
#include "bundle/atlas_desc.h"
#include "bundle/res_async_loader.h"
#include "bundle/res_collector.h"
#include "engine/fs/file.h"
#include "engine/render/video_driver_cache.h"
#include "engine/res/load_context.h"
#include "engine/scene/actor.h"
#include "engine/scene/draw/std_material.h"
#include "lua/kit/lua_kit.h"
#include "lua/world/lua_class_registry.h"
#include "lua/world/lua_context.h"
#include "tools/bundle_writer/bundle_content.h"
#include "tools/bundle_writer/bundle_writer.h"

namespace {

namespace fs = std::filesystem;

constexpr int kTargetWidth = 1024;
constexpr int kTargetHeight = 768;

void run(lua_State* L, const std::string& chunk) {
    // Named like a script at the top of the tree: names resolve from there.
    if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "/bench.lua") != LUA_OK || lua_pcall(L, 0, 0, 0) != LUA_OK)
        throw std::runtime_error(lua_tostring(L, -1));
    lua_settop(L, 0);
}

// A 256 x 256 atlas image of 16 cells of 64 x 64, each its own colour.
std::string atlasImage() {
    std::vector<uint32_t> pixels(256 * 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const uint32_t cell = uint32_t((y / 64) * 4 + x / 64);
            pixels[size_t(y * 256 + x)] = (cell * 16) << 24 | (255 - cell * 16) << 16 | 0x8000 | 0xFF;
        }
    return bundle_writer::tgaImage(256, 256, pixels);
}

// The process's bundle, script world and GL target, made once: a bundle in a
// scratch folder (the working folder, the default base location), installed
// and delivered, and a main world with every binding.
class AtlasWorld {
public:
    static AtlasWorld& instance() {
        static AtlasWorld world;
        return world;
    }

    bool ok() const { return _ok; }
    lua_State* L() { return _world->state(); }
    engine::Actor& root() {
        lua_getglobal(L(), "root");
        engine::Actor* actor = LuaIntf::CppObject::fetch<engine::Actor>(L(), -1);
        lua_pop(L(), 1);
        return *actor;
    }
    const engine::spNativeTexture& target() const { return _target; }

    // The scene of `count` sprites, made again when the count changes.
    void buildScene(int count) {
        if (count == _count)
            return;
        _count = count;
        run(L(), "sprites = {} root = oxy.Actor() collectgarbage()\n"
                 "for i = 1, " + std::to_string(count) + " do\n"
                 "    local s = oxy.Sprite(atlas:getFrame(1 + i % 16))\n"
                 "    s:setAnchor(0.5, 0.5):setScale(0.25):setRotation(i * 0.01)\n"
                 "    s:setPosition((i * 37) % 1024, (i * 53) % 768)\n"
                 "    s:setParent(root)\n"
                 "    sprites[i] = s\n"
                 "end");
    }

private:
    AtlasWorld() {
        _folder = bench_support::enterBundleFolder("quva-atlas-bench");
        if (_folder.empty())
            return;

        bundle_writer::BundleFile bundle;
        bundle_writer::BundleItem image{.name = "atlas.tga?1010?1?0?", .nameHash = 0xA71A5, .content = atlasImage(),
                                        .kind = bundle::kResKindImage, .names = {}};
        image.width = image.height = 256;
        bundle.items.push_back(image);
        bundle::OxyAtlasDesc description;
        for (int i = 1; i <= 16; ++i)
            description.imagesById[i] = "cell" + std::to_string(i) + ".tga";
        bundle.items.push_back({.name = description.name() + ".atlas", .nameHash = 0xA71A6, .content = "atlas", .names = {}});
        bundle.writeFiles(_folder.string(), "00000000000a71a5", 0xa71a5);
        auto compiled = std::make_shared<bundle::CompiledScripts>();
        compiled->read(bundle.plain());
        bundle::ResCollector::instance().setBundle(compiled);
        bundle::ResCollector::instance().setFlatCache();

        host::registerAllBindings(luaUnit::LuaClassRegistry::instance());
        _world = luaUnit::LuaContext::create(true, luaUnit::kMainWorldMask);
        run(L(), "image = oxy.ResAnim('atlas.tga') oxy.loader.start()");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!bundle::ResAsyncLoader::isBlockLoaded(-1) && std::chrono::steady_clock::now() < deadline) {
            bundle::ResAsyncLoader::pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        run(L(), "description = oxy.AtlasDesc()\n"
                 "for i = 1, 16 do description:add(i, 'cell' .. i .. '.tga') end\n"
                 "atlas = oxy.ResAnim(description):setFramesCount(16)\n"
                 "for i = 1, 16 do\n"
                 "    local c, r = (i - 1) % 4, (i - 1) // 4\n"
                 "    atlas:setFrame(i, oxy.AnimFrame(image):initSrc(c * 64, r * 64, 64, 64))\n"
                 "end\n"
                 "function move(t)\n"
                 "    for i = 1, #sprites do sprites[i]:setPosition((i * 37 + t) % 1024, (i * 53 + t) % 768) end\n"
                 "end");
        _target = engine::IVideoDriver::instance()->createTexture();
        _target->init(kTargetWidth, kTargetHeight, engine::TextureFormat::R8G8B8A8, true);
        _ok = atlasReady();
    }
    ~AtlasWorld() {
        _world.reset();
        bundle::ResCollector::instance().release();
        std::error_code ignored;
        fs::remove_all(_folder, ignored);
    }

    bool atlasReady() {
        run(L(), "ready = atlas:getFrame(1):getW() == 64");
        lua_getglobal(L(), "ready");
        const bool ready = lua_toboolean(L(), -1);
        lua_pop(L(), 1);
        return ready;
    }

    bool _ok = false;
    fs::path _folder;
    std::shared_ptr<luaUnit::LuaContext> _world;
    engine::spNativeTexture _target;
    int _count = 0;
};

void renderOnce(engine::Actor& root, engine::STDRenderer& renderer, engine::STDMaterial& material) {
    engine::Material::setCurrent(nullptr);
    renderer.begin(nullptr);
    renderer.setOrthoViewProjection(kTargetWidth, kTargetHeight, true);
    const engine::RectF clip(0, 0, kTargetWidth, kTargetHeight);
    engine::RenderState state;
    state.clip = &clip;
    state.material = &material;
    root.render(state);
    engine::Material::setCurrent(nullptr);
}

// The world with the scene of the benchmark's arguments (the sprite count,
// and 1 when Lua moves every sprite each frame); null, the benchmark
// skipped, when there is none.
AtlasWorld* sceneFor(benchmark::State& state, bool& moved) {
    AtlasWorld& world = AtlasWorld::instance();
    if (!world.ok()) {
        state.SkipWithError("no GL context or atlas");
        return nullptr;
    }
    world.buildScene(int(state.range(0)));
    moved = state.range(1) != 0;
    return &world;
}

void BM_AtlasSpritesGl(benchmark::State& state) {
    bool moved = false;
    AtlasWorld* scene = sceneFor(state, moved);
    if (!scene)
        return;
    AtlasWorld& world = *scene;
    engine::IVideoDriver& driver = *engine::IVideoDriver::instance();
    const engine::spNativeTexture previous = driver.getRenderTarget();
    driver.setRenderTarget(world.target());
    driver.setViewport(engine::Rect(0, 0, kTargetWidth, kTargetHeight));
    engine::STDRenderer renderer(&driver);
    engine::STDMaterial material(&renderer);
    int t = 0;
    for (auto _ : state) {
        if (moved)
            run(world.L(), "move(" + std::to_string(++t) + ")");
        driver.clear(engine::Color(0, 0, 0, 255));
        renderOnce(world.root(), renderer, material);
        glFinish();  // the frame is drawn, not only queued
    }
    driver.setRenderTarget(previous);
}

void BM_AtlasSpritesCpu(benchmark::State& state) {
    bool moved = false;
    AtlasWorld* scene = sceneFor(state, moved);
    if (!scene)
        return;
    AtlasWorld& world = *scene;
    engine::VideoDriverCache recorder(false);
    engine::STDRenderer renderer(&recorder);
    engine::STDMaterial material(&renderer);
    size_t draws = 0;
    int t = 0;
    for (auto _ : state) {
        if (moved)
            run(world.L(), "move(" + std::to_string(++t) + ")");
        recorder.clearRecording();
        renderOnce(world.root(), renderer, material);
        draws = recorder.getDraws().size();
    }
    state.counters["draws/frame"] = double(draws);
    state.counters["sprites/draw"] = draws ? double(state.range(0)) / double(draws) : 0.0;
}

void spriteArguments(benchmark::internal::Benchmark* b) {
    b->ArgNames({"sprites", "moved"});
    for (int count : {10000, 50000})
        for (int moved : {0, 1})
            b->Args({count, moved});
    b->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_AtlasSpritesGl)->Apply(spriteArguments);
BENCHMARK(BM_AtlasSpritesCpu)->Apply(spriteArguments);

// ns per call, over Lua loops of 1,000 calls.
void perCall(benchmark::State& state, const char* body) {
    AtlasWorld& world = AtlasWorld::instance();
    if (!world.ok()) {
        state.SkipWithError("no GL context or atlas");
        return;
    }
    run(world.L(), std::string("function loop() for i = 1, 1000 do ") + body + " end end");
    for (auto _ : state)
        run(world.L(), "loop()");
    state.counters["ns/call"] =
        benchmark::Counter(1000.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ResAnimLookupByName(benchmark::State& state) { perCall(state, "local a = oxy.ResAnim('atlas.tga')"); }
void BM_ResAnimLookupByDescription(benchmark::State& state) { perCall(state, "local a = oxy.ResAnim(description)"); }
void BM_AnimFrameSetResAnim(benchmark::State& state) {
    run(AtlasWorld::instance().L(), "frame = oxy.AnimFrame()");
    perCall(state, "frame:setResAnim(atlas)");
}
BENCHMARK(BM_ResAnimLookupByName);
BENCHMARK(BM_ResAnimLookupByDescription);
BENCHMARK(BM_AnimFrameSetResAnim);

}  // namespace

BENCHMARK_MAIN();
