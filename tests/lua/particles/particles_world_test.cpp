// Emitters built in Lua and run from C++: drawn with a picture of the
// bundle and read back, moved by their tween, finished with their Lua
// callback, and outliving the world that made them; the demo's coin burst.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/particles/particle_system.h"
#include "engine/scene/actor.h"
#include "lua/kit/lua_kit.h"
#include "tests/lua/res/res_world.h"
#include "tests/support/display_required.h"

namespace {

using engine::Color;
using engine::ParticleSystem;
using engine::test::colourNear;

// Each a step of its own: tweens run once per step.
engine::UpdateState step(int ms) {
    static int iteration = 0;
    engine::UpdateState state;
    state.dt = ms;
    state.iteration = ++iteration;
    return state;
}

class ParticlesWorld : public res_test::ResWorld {
protected:
    void SetUp() override {
        ResWorld::SetUp();
        if (!vek_test::setUpEnded())
            makeWorldIn(VEK_PARTICLES_SCRIPTS);
    }
    engine::intrusive_ptr<ParticleSystem> emitter(const char* global) {
        lua_getglobal(L(), global);
        engine::intrusive_ptr<ParticleSystem> ps(LuaIntf::CppObject::fetch<ParticleSystem>(L(), -1));
        lua_pop(L(), 1);
        return ps;
    }
    int integer(const char* global) {
        lua_getglobal(L(), global);
        const int value = static_cast<int>(lua_tointeger(L(), -1));
        lua_pop(L(), 1);
        return value;
    }
};

// "img/a.png" is 4 x 2 red: two particles, the second turned white by its
// callback and scaled 2.
TEST_F(ParticlesWorld, AnEmitterWithABundlePictureDrawsItsParticles) {
    run("local anim = oxy.ResAnim('img/a.png') deliver()\n"
        "ps = oxy.Particles(anim, 8):setParticleLifetime(10):setColors('white')\n"
        "local n = 0\n"
        "ps:setOnInitParticle(function(e, p)\n"
        "  n = n + 1\n"
        "  if n == 1 then p.x, p.y = 2, 2 else p.x, p.y, p.size, p.color = 20, 10, 2, 0x0000FFFF end\n"
        "end)\n"
        "ps:emit(2)\n");
    engine::intrusive_ptr<ParticleSystem> ps = emitter("ps");
    ASSERT_EQ(ps->getCount(), 2u);
    const engine::RectF frame = ps->getAnimFrame().getDestRect();
    const int w = static_cast<int>(frame.getWidth());
    const int h = static_cast<int>(frame.getHeight());
    ASSERT_GT(w, 0);
    scene->draw(*ps);
    EXPECT_TRUE(colourNear(scene->pixel(3, 3), Color(255, 0, 0)));
    EXPECT_TRUE(colourNear(scene->pixel(2 + w + 1, 2 + h / 2), Color(0, 0, 0, 0)));
    // Blue over a red picture: the product, black.
    EXPECT_TRUE(colourNear(scene->pixel(20 + 2 * w - 1, 10 + 2 * h - 1), Color(0, 0, 0)));
    EXPECT_TRUE(colourNear(scene->pixel(20 + 2 * w + 1, 10 + 2 * h - 1), Color(0, 0, 0, 0)));
}

// A size is a scale of the picture: the list's one size 3 draws the 4 x 2
// picture three times as wide and high, from the particle's point on.
TEST_F(ParticlesWorld, ASizeIsAScaleOfThePicture) {
    run("local anim = oxy.ResAnim('img/a.png') deliver()\n"
        "ps = oxy.Particles(anim, 4):setParticleLifetime(10):setColors('white'):setSizes(3):setPsPosition(2, 2)\n"
        "ps:emit(1)\n");
    engine::intrusive_ptr<ParticleSystem> ps = emitter("ps");
    ASSERT_EQ(ps->getCount(), 1u);
    const engine::RectF frame = ps->getAnimFrame().getDestRect();
    const int w = static_cast<int>(frame.getWidth());
    const int h = static_cast<int>(frame.getHeight());
    ASSERT_GT(w, 0);
    scene->draw(*ps);
    EXPECT_TRUE(colourNear(scene->pixel(2 + 3 * w - 1, 2 + 3 * h - 1), Color(255, 0, 0)));
    EXPECT_TRUE(colourNear(scene->pixel(2 + 3 * w + 1, 2 + h), Color(0, 0, 0, 0)));
    EXPECT_TRUE(colourNear(scene->pixel(2 + w, 2 + 3 * h + 1), Color(0, 0, 0, 0)));
}

TEST_F(ParticlesWorld, TheTweenMovesTheEmitterPointAndEmitsAlongTheWay) {
    run("ps = oxy.Particles(nil, 100):setParticleLifetime(10):setEmissionRate(100)\n"
        "ps:addTween(oxy.Particles.TweenMoveTo(100, 50))\n");
    engine::intrusive_ptr<ParticleSystem> ps = emitter("ps");
    ps->update(step(50));
    EXPECT_NEAR(ps->getPsPosition().x, 50, 1);
    EXPECT_NEAR(ps->getPsPosition().y, 25, 1);
    const uint32_t before = ps->getCount();
    ps->update(step(30));
    EXPECT_NEAR(ps->getPsPosition().x, 80, 1);
    EXPECT_NEAR(ps->getPsPosition().y, 40, 1);
    // This step's spawns lie between the two points: 50 to 80 along x.
    ASSERT_GT(ps->getCount(), before + 1);
    for (uint32_t i = before; i < ps->getCount(); ++i) {
        EXPECT_GE(ps->getStore()[i].origin.x, 49);
        EXPECT_LE(ps->getStore()[i].origin.x, 81);
    }
    EXPECT_LT(ps->getStore()[before].origin.x, ps->getStore()[ps->getCount() - 1].origin.x);
    run("expect_error(function() oxy.Actor():addTween(oxy.Particles.TweenMoveTo(1, 1)) end, 'Particles')");
}

TEST_F(ParticlesWorld, TheFinishCallbackRunsOnceAndAutoDestroyLeavesTheParent) {
    run("finished = 0\n"
        "parent = oxy.Actor()\n"
        "ps = oxy.Particles(nil, 4):setParticleLifetime(0.1):setAutoDestroy(true)\n"
        "ps:setParent(parent)\n"
        "ps:setOnFinish(function(e) assert(e:getCount() == 0) finished = finished + 1 end)\n"
        "ps:emit(2):stop()\n");
    engine::intrusive_ptr<ParticleSystem> ps = emitter("ps");
    ps->update(step(50));
    EXPECT_EQ(integer("finished"), 0);
    ps->update(step(100));
    EXPECT_EQ(integer("finished"), 1);
    EXPECT_EQ(ps->getParent(), nullptr);
    ps->update(step(100));
    EXPECT_EQ(integer("finished"), 1);
}

TEST_F(ParticlesWorld, AFailingCallbackLeavesTheUpdateWithItsMessage) {
    run("ps = oxy.Particles(nil, 4):setParticleLifetime(1):setEmissionRate(100)\n"
        "ps:setOnInitParticle(function() error('seeding broke') end)\n");
    engine::intrusive_ptr<ParticleSystem> ps = emitter("ps");
    try {
        ps->update(step(20));
        FAIL() << "no error";
    } catch (const LuaIntf::LuaException& e) {
        EXPECT_NE(std::string(e.what()).find("seeding broke"), std::string::npos) << e.what();
    }
    EXPECT_EQ(ps->getCount(), 1u);  // made before the callback failed
}

// The world goes while C++ still holds its emitter: the callbacks go quiet
// and their references are not touched through the closed state.
TEST_F(ParticlesWorld, AnEmitterOutlivesItsWorld) {
    run("calls = 0\n"
        "ps = oxy.Particles(nil, 8):setParticleLifetime(1):setEmissionRate(100)\n"
        "ps:setOnInitParticle(function() calls = calls + 1 end)\n"
        "ps:setOnFinish(function() end)\n");
    engine::intrusive_ptr<ParticleSystem> ps = emitter("ps");
    ps->update(step(15));
    EXPECT_EQ(integer("calls"), 1);
    const uint32_t before = ps->getCount();
    world.reset();
    ps->update(step(15));
    EXPECT_GT(ps->getCount(), before);
    ps->destroy();
    ps = nullptr;
}

// A new emitter is emitting already, at the rate 0: the demo's burst keeps
// that rate and emits only when a win is booked, so the first frames of the
// game show no coin until the first win.
TEST_F(ParticlesWorld, TheDemosCoinBurstComesWithEachWinAndNotBefore) {
    std::ifstream file(std::string(VEK_DEMO_SCRIPTS) + "/particles.lua", std::ios::binary);
    ASSERT_TRUE(file) << "no demo/demo/particles.lua";
    std::ostringstream text;
    text << file.rdbuf();
    lua_pushlstring(L(), text.str().data(), text.str().size());
    lua_setglobal(L(), "demo_particles");
    run("accounts = {}\n"
        "local own = setmetatable({require = function(name) assert(name == 'accounts', name) return accounts end},\n"
        "                         {__index = _G})\n"
        "local particles = assert(load(demo_particles, '=demo/particles.lua', 't', own))()\n"
        "table_top = oxy.Actor()\n"
        "local coin = oxy.Actor():setSize(32, 32):setPosition(100, 60):setParent(table_top)\n"
        "particles.fromCoin(coin, {atlas = nil, layout = {coin = {first = 1, count = 4}}})\n"
        "assert(accounts.onWin, 'the burst waits for the booked wins')\n");
    lua_getglobal(L(), "table_top");
    engine::intrusive_ptr<engine::Actor> top(LuaIntf::CppObject::fetch<engine::Actor>(L(), -1));
    lua_pop(L(), 1);
    engine::intrusive_ptr<ParticleSystem> burst(top->getChildT<ParticleSystem>("coin burst"));
    ASSERT_TRUE(burst) << "no emitter named \"coin burst\" beside the coin";
    EXPECT_TRUE(burst->isActive());
    for (int frame = 0; frame < 60; ++frame)
        burst->update(step(16));
    EXPECT_EQ(burst->getCount(), 0u) << "coins before any win";
    run("accounts.onWin()");
    EXPECT_EQ(burst->getCount(), 40u);
    for (int frame = 0; frame < 10; ++frame)
        burst->update(step(16));
    EXPECT_EQ(burst->getCount(), 40u) << "no more than the win's";
    run("accounts.onWin()");
    EXPECT_EQ(burst->getCount(), 80u);
    burst->destroy();
}

}  // namespace
