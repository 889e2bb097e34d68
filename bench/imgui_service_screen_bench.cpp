// One frame of a service screen drawn from Lua with ImGui: 4 windows, a
// 200-row table and 50 widgets. ImGuiFrame is the CPU work of the frame
// (NewFrame, the Lua render function, Render) without a GL context;
// ImGuiFrameDrawn adds drawing the frame through the engine's renderer
// into an offscreen target. The goal is under 1 ms of CPU per frame.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/all_bindings.h"
#include "bench/bench_gl_context.h"
#include "engine/imgui/imgui_actor.h"
#include "engine/render/video_driver.h"
#include "engine/scene/draw/std_material.h"
#include "lua/kit/lua_kit.h"
#include "lua/world/lua_class_registry.h"
#include "lua/world/lua_context.h"

namespace {

// One Lua screen is built once and drawn by both benchmarks, so they measure the same widgets. The
// chunk leaves its actor in the global screen, ScreenWorld runs the chunk and hands the actor out,
// and each benchmark sets the display size before its first frame. The values the widgets edit
// live in a local that the render function closes over, so they carry over from frame to frame and
// between the benchmarks. Windows 2 to 4 have 17 slots each, 51 in all, and the test k <= 50 drops
// the last.
constexpr const char* kScreen = R"(
screen = oxy.ImGuiActor()
local values = {volume = 0.5, level = 3, on = false, name = 'terminal', mode = 1}
screen:setRender(function()
    for w = 1, 4 do
        ImGui.SetNextWindowPos((w - 1) * 200, 0, ImGui.Cond.Always)
        ImGui.SetNextWindowSize(200, 480, ImGui.Cond.Always)
        ImGui.Begin('window ' .. w)
        if w == 1 then
            if ImGui.BeginTable('events', 3, ImGui.TableFlags.Borders | ImGui.TableFlags.ScrollY, 0, 400) then
                ImGui.TableSetupColumn('no.')
                ImGui.TableSetupColumn('event')
                ImGui.TableSetupColumn('value')
                ImGui.TableHeadersRow()
                for row = 1, 200 do
                    ImGui.TableNextRow()
                    ImGui.TableSetColumnIndex(0)
                    ImGui.Text('%d', row)
                    ImGui.TableSetColumnIndex(1)
                    ImGui.TextUnformatted('bill in')
                    ImGui.TableSetColumnIndex(2)
                    ImGui.Text('%d', row * 100)
                end
                ImGui.EndTable()
            end
        else
            for i = 1, 17 do
                local k = (w - 2) * 17 + i
                if k <= 50 then
                    local kind = k % 5
                    if kind == 0 then ImGui.Button('button ' .. k)
                    elseif kind == 1 then _, values.volume = ImGui.SliderFloat('volume ' .. k, values.volume, 0, 1)
                    elseif kind == 2 then _, values.on = ImGui.Checkbox('sound ' .. k, values.on)
                    elseif kind == 3 then _, values.level = ImGui.DragInt('level ' .. k, values.level)
                    else ImGui.Text('credit %d', k * 10) end
                end
            end
        end
        ImGui.End()
    end
end)
)";

// Keeps the Lua world until the process ends. The benchmarks hold a bare actor pointer, which
// relies on this world and its global screen staying in place.
class ScreenWorld {
public:
    // Built on the first call, which comes ahead of the timed loops, so the setup is not measured
    // and happens once even when the library calls a benchmark several times to settle its
    // iteration count.
    static ScreenWorld& instance() {
        static ScreenWorld world;
        return world;
    }
    engine::ImGuiActor* actor() {
        lua_getglobal(_world->state(), "screen");
        auto* actor = LuaIntf::CppObject::fetch<engine::ImGuiActor>(_world->state(), -1);
        // The pop keeps the Lua stack level across calls; the object stays reachable through the
        // global.
        lua_pop(_world->state(), 1);
        return actor;
    }

private:
    ScreenWorld() {
        // The script uses oxy and ImGui as soon as it runs, so the bindings come first.
        host::registerAllBindings(luaUnit::LuaClassRegistry::instance());
        _world = luaUnit::LuaContext::create(true, luaUnit::kMainWorldMask);
        _world->runString(kScreen);
    }
    std::shared_ptr<luaUnit::LuaContext> _world;
};

void BM_ImGuiFrame(benchmark::State& state) {
    engine::ImGuiActor* actor = ScreenWorld::instance().actor();
    // Four windows of 200 by 480 side by side fill exactly this size, the last from x = 600 to
    // 800.
    actor->setDisplaySize(800, 480);
    for (auto _ : state)
        actor->runFrame();
}
BENCHMARK(BM_ImGuiFrame)->Unit(benchmark::kMicrosecond);

void BM_ImGuiFrameDrawn(benchmark::State& state) {
    if (!bench_support::ensureGlContext()) {
        state.SkipWithError("no GL context");
        return;
    }
    engine::ImGuiActor* actor = ScreenWorld::instance().actor();
    actor->setDisplaySize(800, 480);
    engine::spNativeTexture target = engine::IVideoDriver::instance()->createTexture();
    target->init(800, 480, engine::TextureFormat::R8G8B8A8, true);
    engine::IVideoDriver::instance()->setRenderTarget(target);
    engine::STDRenderer renderer;
    engine::STDMaterial material(&renderer);
    const engine::RectF clip(0, 0, 800, 480);
    auto frame = [&] {
        engine::Material::setCurrent(nullptr);
        renderer.begin(nullptr);
        renderer.setOrthoViewProjection(800, 480, true);
        engine::RenderState render;
        render.clip = &clip;
        render.material = &material;
        actor->render(render);
        // The material is a local of the benchmark, so it must not stay the current one after the
        // last frame.
        engine::Material::setCurrent(nullptr);
    };
    // The first frame uploads the font atlas and builds the shader variant.
    frame();
    for (auto _ : state)
        frame();
    // Unset the target before the local handle to it goes away.
    engine::IVideoDriver::instance()->setRenderTarget(nullptr);
}
BENCHMARK(BM_ImGuiFrameDrawn)->Unit(benchmark::kMicrosecond);

}  // namespace
