// The emitter's step: motion against the step's recurrence, the end of a
// particle's life, sizes, colours and frames over its life, emission along
// the emitter's way, the emitter's own life and the finish.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "engine/particles/particle_system.h"
#include "tests/engine/particles/particle_test_support.h"

namespace {

using engine::Color;
using engine::ParticleSystem;
using engine::spParticleSystem;
using particles_test::ScriptedRandom;
using particles_test::step;

class ParticleStep : public ::testing::Test {
protected:
    void SetUp() override { ps->setRandom(&random); }
    const ParticleSystem::Particle& first() const { return ps->getStore()[0]; }
    ParticleSystem::Particle& firstMutable() { return const_cast<ParticleSystem::Particle&>(ps->getStore()[0]); }

    ScriptedRandom random;
    spParticleSystem ps{new ParticleSystem(16)};
};

TEST_F(ParticleStep, MotionFollowsTheRecurrence) {
    ps->setParticleLifetime(10, 0);
    ps->setPsPosition(1, 2);
    ps->emit(1);
    ParticleSystem::Particle& p = firstMutable();
    p.position = engine::Vector2(4, 6);
    p.velocity = engine::Vector2(2, -1);
    p.linearAcceleration = engine::Vector2(0.5f, 3);
    p.radialAcceleration = 2;
    p.tangentialAcceleration = -1.5f;
    p.linearDamping = 0.25f;
    p.spinStart = 1;
    p.spinEnd = 3;
    ParticleSystem::Particle expected = p;
    const float dt = 0.016f;
    for (int i = 0; i < 30; ++i) {
        ps->doUpdate(step(16));
        ParticleSystem::Particle& e = expected;
        e.life -= dt;
        float dx = e.position.x - e.origin.x, dy = e.position.y - e.origin.y;
        const float len = std::sqrt(dx * dx + dy * dy);
        dx /= len;
        dy /= len;
        const float ax = e.linearAcceleration.x + e.radialAcceleration * dx + e.tangentialAcceleration * -dy;
        const float ay = e.linearAcceleration.y + e.radialAcceleration * dy + e.tangentialAcceleration * dx;
        const float k = 1 / (1 + e.linearDamping * dt);
        e.velocity.x = (e.velocity.x + ax * dt) * k;
        e.velocity.y = (e.velocity.y + ay * dt) * k;
        e.position.x += e.velocity.x * dt;
        e.position.y += e.velocity.y * dt;
        const float t = 1 - e.life / e.lifetime;
        e.rotation += (e.spinStart * (1 - t) + e.spinEnd * t) * dt;
        ASSERT_FLOAT_EQ(first().position.x, e.position.x) << i;
        ASSERT_FLOAT_EQ(first().position.y, e.position.y) << i;
        ASSERT_FLOAT_EQ(first().velocity.x, e.velocity.x) << i;
        ASSERT_FLOAT_EQ(first().rotation, e.rotation) << i;
        ASSERT_FLOAT_EQ(first().life, e.life) << i;
    }
}

// The same bits, signed zeros included (not-a-number only as such).
bool sameFloat(float a, float b) {
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// One step of the recurrence with the offset from the origin made a unit
// direction, however small the accelerations and the damping are: a step
// that leaves out the parts that cannot count must give the very same bits.
TEST_F(ParticleStep, NoRadialTangentialOrDampingTermGivesTheSameBitsAsTheWholeStep) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float offsetX, offsetY;
        float linearX;
        float radial, tangential, damping;
        float velocityX;
    };
    const Case cases[] = {
        {3, -4, -0.0f, 0, 0, 0, -0.0f},      // zero times the direction turns -0 into +0
        {3, -4, -0.0f, -0.0f, 0, 0, -0.0f},  // a negative zero term
        {0, 0, 1.5f, 0, 0, 0, 2},            // at the origin: no direction
        {1e30f, 1e30f, 0, 0, 0, 0, 1},       // the length overflows
        {inf, 2, 0, 0, 0, 0, 1},             // no direction at all
        {-2, 5, 0.5f, 0, 0, 0.75f, 3},       // damping alone
        {-2, 5, 0.5f, 2, 0, 0, 3},           // radial alone, no damping
        {-2, 5, 0.5f, 0, -1.5f, 0, 3},       // tangential alone, no damping
    };
    const float dt = 0.016f;
    for (const Case& c : cases) {
        ps->reset();
        ps->setParticleLifetime(10, 0);
        ps->emit(1);
        ParticleSystem::Particle& p = firstMutable();
        p.position = engine::Vector2(p.origin.x + c.offsetX, p.origin.y + c.offsetY);
        p.velocity = engine::Vector2(c.velocityX, -1);
        p.linearAcceleration = engine::Vector2(c.linearX, 3);
        p.radialAcceleration = c.radial;
        p.tangentialAcceleration = c.tangential;
        p.linearDamping = c.damping;
        ParticleSystem::Particle e = p;
        ps->doUpdate(step(16));

        engine::Vector2 d(e.position.x - e.origin.x, e.position.y - e.origin.y);
        const float length = std::sqrt(d.x * d.x + d.y * d.y);
        if (length > 0)
            d = engine::Vector2(d.x / length, d.y / length);
        const float ax = e.linearAcceleration.x + e.radialAcceleration * d.x - e.tangentialAcceleration * d.y;
        const float ay = e.linearAcceleration.y + e.radialAcceleration * d.y + e.tangentialAcceleration * d.x;
        const float k = 1 / (1 + e.linearDamping * dt);
        e.velocity.x = (e.velocity.x + ax * dt) * k;
        e.velocity.y = (e.velocity.y + ay * dt) * k;
        e.position.x += e.velocity.x * dt;
        e.position.y += e.velocity.y * dt;
        const std::string name = "offset " + std::to_string(c.offsetX) + ", " + std::to_string(c.offsetY) +
                                 " radial " + std::to_string(c.radial) + " damping " + std::to_string(c.damping);
        EXPECT_TRUE(sameFloat(first().velocity.x, e.velocity.x)) << name << ": " << first().velocity.x;
        EXPECT_TRUE(sameFloat(first().velocity.y, e.velocity.y)) << name << ": " << first().velocity.y;
        EXPECT_TRUE(sameFloat(first().position.x, e.position.x)) << name << ": " << first().position.x;
        EXPECT_TRUE(sameFloat(first().position.y, e.position.y)) << name << ": " << first().position.y;
    }
}

TEST_F(ParticleStep, AStepOfNoTimeChangesNothing) {
    ps->setParticleLifetime(1, 0);
    ps->setSpeed(10);
    ps->setEmissionRate(100);
    ps->emit(1);
    ps->moveTo(50, 50);
    const ParticleSystem::Particle before = first();
    ps->doUpdate(step(0));
    EXPECT_FLOAT_EQ(first().position.x, before.position.x);
    EXPECT_FLOAT_EQ(first().life, before.life);
    EXPECT_EQ(ps->getCount(), 1u);
    // The previous point stayed: the next step's first spawn is still at (0, 0).
    ps->doUpdate(step(20));
    EXPECT_FLOAT_EQ(ps->getStore()[1].origin.x, 0);
}

// Lives 0.5 s, 0.25 s and 1 s: after 0.3 s the second is gone before it
// moved, the last record fills its slot, and the other two moved once each.
TEST_F(ParticleStep, AnEndingLifeLeavesTheStoreDenseAndEveryOtherParticleMovesOnce) {
    ps->setSpeed(10);
    ps->emit(3);
    const float lives[] = {0.5f, 0.25f, 1.0f};
    for (int i = 0; i < 3; ++i) {
        auto& p = const_cast<ParticleSystem::Particle&>(ps->getStore()[i]);
        p.lifetime = p.life = lives[i];
        p.position = engine::Vector2(0, 0);
    }
    ps->doUpdate(step(300));
    ASSERT_EQ(ps->getCount(), 2u);
    EXPECT_FLOAT_EQ(ps->getStore()[0].lifetime, 0.5f);
    EXPECT_FLOAT_EQ(ps->getStore()[1].lifetime, 1.0f);
    for (int i = 0; i < 2; ++i)
        EXPECT_NEAR(ps->getStore()[i].position.x, 3, 1e-4) << i;
    EXPECT_EQ(ps->getHead(), &ps->getStore()[0]);
    EXPECT_EQ(ps->getTail(), &ps->getStore()[1]);
    EXPECT_EQ(ps->getHead()->next, ps->getTail());
    EXPECT_EQ(ps->getTail()->prev, ps->getHead());
}

TEST_F(ParticleStep, SizesAndColoursFollowTheLife) {
    ps->setParticleLifetime(1, 0);
    ps->setSizes({1, 2});
    ps->setColors({Color(0, 100, 255, 255), Color(255, 0, 0, 55)});
    ps->emit(1);
    ps->doUpdate(step(250));
    EXPECT_FLOAT_EQ(first().size, 1.25f);
    // trunc(c + (d - c) f), channel by channel.
    EXPECT_EQ(first().color, Color(63, 75, 191, 205));
    ps->doUpdate(step(500));
    EXPECT_FLOAT_EQ(first().size, 1.75f);
}

TEST_F(ParticleStep, OneSizeAndOneColourNeverChange) {
    ps->setParticleLifetime(1, 0);
    ps->setSize(3);
    ps->setColors({Color(1, 2, 3, 4)});
    ps->emit(1);
    ps->doUpdate(step(600));
    EXPECT_FLOAT_EQ(first().size, 3);
    EXPECT_EQ(first().color, Color(1, 2, 3, 4));
}

// Scripts may move a particle's life, lifetime or size offset anywhere:
// the lists are read inside their ends, and empty lists hold a default.
TEST_F(ParticleStep, ListPositionsOutsideTheLifeStayInsideTheLists) {
    ps->setParticleLifetime(1, 0);
    ps->setSizes({1, 2, 4});
    ps->setColors({Color(0, 0, 0, 0), Color(255, 255, 255, 255)});
    ps->emit(1);
    firstMutable().sizeOffset = 40;
    firstMutable().lifetime = -0.01f;  // t far beyond 1
    ps->doUpdate(step(10));
    EXPECT_FLOAT_EQ(first().size, 4);
    EXPECT_EQ(first().color, Color(255, 255, 255, 255));
    firstMutable().sizeOffset = -40;
    firstMutable().lifetime = 0;  // t not a number
    ps->doUpdate(step(10));
    EXPECT_FLOAT_EQ(first().size, 1);
    EXPECT_EQ(first().color, Color(0, 0, 0, 0));

    ps->setSizes({});
    ps->setColors({});
    EXPECT_EQ(ps->getSizes(), std::vector<float>{1.0f});
    EXPECT_EQ(ps->getColors(), std::vector<Color>{Color::black()});
}

TEST_F(ParticleStep, FramesCycleThroughTheFrameList) {
    ps->setParticleLifetime(10, 0);
    ps->setAnimFramesSpeed(4, 4);
    ps->setAnimFrames({7, 8, 9});
    ps->emit(1);
    ps->doUpdate(step(500));
    EXPECT_FLOAT_EQ(first().animFrame, 2);
    ps->doUpdate(step(500));
    EXPECT_FLOAT_EQ(first().animFrame, 1);  // 4 wraps into 0..3
    ps->setAnimFrames({7});
    ps->doUpdate(step(500));
    EXPECT_FLOAT_EQ(first().animFrame, 1);  // one frame: no motion
}

// Rate 35/s over 0.1 s: three spawns, the first at the previous point and
// the others closer to the new one; after setPsPosition all at the new one.
TEST_F(ParticleStep, EmissionSpreadsAlongTheEmittersWay) {
    ps->setParticleLifetime(10, 0);
    ps->setEmissionRate(35);
    ps->moveTo(90, 0);
    ps->doUpdate(step(100));
    ASSERT_EQ(ps->getCount(), 3u);
    const float period = 1 / 35.0f;
    float acc = 0.1f;
    const float first = acc - period;
    for (int i = 0; i < 3; ++i, acc -= period)
        EXPECT_NEAR(ps->getStore()[i].origin.x, 90 * (1 - (acc - period) / first), 1e-3) << i;
    EXPECT_FLOAT_EQ(ps->getStore()[0].origin.x, 0);

    ps->reset();
    ps->setPsPosition(200, 0);
    ps->doUpdate(step(100));
    for (uint32_t i = 0; i < ps->getCount(); ++i)
        EXPECT_FLOAT_EQ(ps->getStore()[i].origin.x, 200);
}

// Rate 100/s into a store of two: 0.105 s fills it, and the rest drains to
// 0.005 s. Emptied by hand, the store then takes nothing in 3 ms (0.008 s is
// under a period) and one particle in 4 ms more.
TEST_F(ParticleStep, AFullStoreDrainsTheAccumulatorByWholePeriods) {
    spParticleSystem small(new ParticleSystem(2));
    small->setRandom(&random);
    small->setParticleLifetime(10, 0);
    small->setEmissionRate(100);
    small->doUpdate(step(105));
    EXPECT_TRUE(small->isFull());
    for (int i = 0; i < 2; ++i)
        const_cast<ParticleSystem::Particle&>(small->getStore()[i]).life = 0.001f;
    small->doUpdate(step(3));
    EXPECT_EQ(small->getCount(), 0u);
    small->doUpdate(step(4));
    EXPECT_EQ(small->getCount(), 1u);
}

TEST_F(ParticleStep, RateZeroSpawnsNothingAndAHugeRateEndsItsStep) {
    ps->setParticleLifetime(10, 0);
    ps->doUpdate(step(1000));
    EXPECT_EQ(ps->getCount(), 0u);
    ps->setEmissionRate(1e30f);
    ps->doUpdate(step(16));
    EXPECT_TRUE(ps->isFull());
}

TEST_F(ParticleStep, ALimitedEmitterStopsAndFinishesOnceWhenItsLastParticleDies) {
    int finished = 0;
    ps->setOnFinish([&finished](ParticleSystem*) { ++finished; });
    ps->setParticleLifetime(1, 0);
    ps->setEmissionRate(10);
    ps->setEmitterLifetime(0.27f);
    ps->doUpdate(step(250));  // 0.02 s of emitter life left, two spawns
    EXPECT_EQ(ps->getCount(), 2u);
    EXPECT_TRUE(ps->isActive());
    ps->doUpdate(step(100));  // still emits, then its life runs out: stop
    EXPECT_EQ(ps->getCount(), 3u);
    EXPECT_FALSE(ps->isActive());
    EXPECT_TRUE(ps->isStopped());
    EXPECT_FALSE(ps->isPaused());
    EXPECT_FLOAT_EQ(ps->getEmitterLife(), 0.27f);
    ps->doUpdate(step(500));
    EXPECT_EQ(ps->getCount(), 3u);
    EXPECT_EQ(finished, 0);
    ps->doUpdate(step(600));
    EXPECT_EQ(ps->getCount(), 0u);
    EXPECT_EQ(finished, 1);
    ps->doUpdate(step(300));
    EXPECT_EQ(finished, 1);
}

TEST_F(ParticleStep, AnUnlimitedEmitterNeverStopsItself) {
    ps->setEmissionRate(1);
    for (int i = 0; i < 5; ++i)
        ps->doUpdate(step(1000));
    EXPECT_TRUE(ps->isActive());
    EXPECT_FLOAT_EQ(ps->getEmitterLife(), -6);
    ps->pause();
    EXPECT_TRUE(ps->isPaused());
    EXPECT_FALSE(ps->isStopped());
}

TEST_F(ParticleStep, AutoDestroyLeavesTheParentAfterTheFinish) {
    engine::spActor parent(new engine::Actor());
    parent->addChild(ps);
    ps->setAutoDestroy(true);
    ps->setParticleLifetime(0.1f, 0);
    ps->emit(1);
    ps->stop();
    ps->doUpdate(step(200));
    EXPECT_EQ(ps->getParent(), nullptr);
    EXPECT_EQ(parent->getNumChildren(), 0);
}

}  // namespace
