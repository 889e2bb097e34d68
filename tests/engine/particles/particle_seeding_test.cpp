// Seeding: which setting consumes which random number, in which order, and
// the spawn point of every distribution for chosen draws.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/particles/particle_system.h"
#include "tests/engine/particles/particle_test_support.h"

namespace {

using engine::ParticleSystem;
using engine::spParticleSystem;
using Distribution = engine::AreaSpreadDistribution;
using particles_test::ScriptedRandom;

spParticleSystem emitter(ScriptedRandom& random, uint32_t size = 8) {
    spParticleSystem ps(new ParticleSystem(size));
    ps->setRandom(&random);
    return ps;
}

const ParticleSystem::Particle& last(const ParticleSystem& ps) { return ps.getStore()[ps.getCount() - 1]; }

// Every range set apart, and each draw a different number: each field
// shows which draw it took.
TEST(ParticleSeeding, EachRangeTakesItsDrawInOrder) {
    ScriptedRandom random({0.01, 0.02, 0.03, 0.04, 0.05, 0.06, 0.07, 0.08, 0.09, 0.10, 0.11, 0.12, 0.13, 0.14});
    spParticleSystem ps = emitter(random);
    ps->setParticleLifetime(1, 3);
    ps->setDirection(1);
    ps->setSpread(2);
    ps->setSpeed(0, 100);
    ps->setLinearAcceleration(0, 0, 100, 200);
    ps->setRadialAcceleration(0, 300);
    ps->setTangentialAcceleration(0, 400);
    ps->setLinearDamping(0, 500);
    ps->setSizeVariation(1);
    ps->setSpin(2, 4);
    ps->setSpinVariation(1);
    ps->setRotation(0, 600);
    ps->setAnimFrameStart(0, 1);
    ps->setAnimFramesSpeed(0, 700);
    ps->emit(1);
    const auto& p = last(*ps);
    EXPECT_FLOAT_EQ(p.lifetime, 1 + 0.01f * 2);
    EXPECT_FLOAT_EQ(p.life, p.lifetime);
    const float theta = 0 + 0.02f * 2;
    const float speed = 0.03f * 100;
    EXPECT_FLOAT_EQ(p.velocity.x, std::cos(theta) * speed);
    EXPECT_FLOAT_EQ(p.velocity.y, std::sin(theta) * speed);
    EXPECT_FLOAT_EQ(p.linearAcceleration.x, 0.04f * 100);
    EXPECT_FLOAT_EQ(p.linearAcceleration.y, 0.05f * 200);
    EXPECT_FLOAT_EQ(p.radialAcceleration, 0.06f * 300);
    EXPECT_FLOAT_EQ(p.tangentialAcceleration, 0.07f * 400);
    EXPECT_FLOAT_EQ(p.linearDamping, 0.08f * 500);
    EXPECT_FLOAT_EQ(p.sizeOffset, 0.09f);
    EXPECT_FLOAT_EQ(p.sizeSpan, (1 - 0.10f) - 0.09f);
    // S = 2, E = 4, V = 1: start from [2 - 2, 2 + 2], end from [4 - 1, 4 + 1].
    EXPECT_FLOAT_EQ(p.spinStart, 0.11f * 4 + (1 - 0.11f) * 0);
    EXPECT_FLOAT_EQ(p.spinEnd, 0.12f * 5 + (1 - 0.12f) * 3);
    EXPECT_FLOAT_EQ(p.rotation, 0.13f * 600);
    EXPECT_FLOAT_EQ(p.angle, p.rotation);
    EXPECT_FLOAT_EQ(p.animFrame, 0.14f * 1.9999f);
    EXPECT_FLOAT_EQ(p.animSpeed, 0.5f * 700);  // the script ran out: 0.5
    EXPECT_EQ(random.reals, 15);
}

// Equal ends take no draw: the defaults leave twelve per particle (angle,
// speed, five accelerations and damping, two size and two spin draws, rotation).
TEST(ParticleSeeding, EqualEndsDrawNothing) {
    ScriptedRandom random;
    spParticleSystem ps = emitter(random);
    ps->setParticleLifetime(2, 0);
    ps->emit(1);
    EXPECT_EQ(random.reals, 12);
    EXPECT_FLOAT_EQ(last(*ps).lifetime, 2);
}

struct AreaCase {
    const char* name;
    Distribution distribution;
    std::vector<double> draws;  // the area's draws
    float x, y;                 // offset with extent (4, 2), angle 0
};

class AreaOffsets : public ::testing::TestWithParam<AreaCase> {};

TEST_P(AreaOffsets, SpawnPointForChosenDraws) {
    const AreaCase& c = GetParam();
    std::vector<double> draws = {0.5};  // the emission angle
    draws.insert(draws.end(), c.draws.begin(), c.draws.end());
    ScriptedRandom random(draws);
    spParticleSystem ps = emitter(random);
    ps->setPsPosition(10, 20);
    ps->setEmissionArea(c.distribution, 4, 2, 0, false);
    ps->emit(1);
    const auto& p = last(*ps);
    EXPECT_NEAR(p.position.x, 10 + c.x, 1e-4) << c.name;
    EXPECT_NEAR(p.position.y, 20 + c.y, 1e-4) << c.name;
    EXPECT_FLOAT_EQ(p.origin.x, 10);
    EXPECT_FLOAT_EQ(p.origin.y, 20);
    EXPECT_EQ(random.reals, 12 + static_cast<int>(c.draws.size())) << c.name;
}

const float kR = std::sqrt(-2.0f * std::log(0.5f));  // the normal radius for u1 = 0.5

INSTANTIATE_TEST_SUITE_P(
    Distributions, AreaOffsets,
    ::testing::Values(AreaCase{"none", Distribution::None, {}, 0, 0},
                      AreaCase{"uniform", Distribution::Uniform, {0.75, 0.25}, 2, -1},
                      // phi = 2 pi (1 - 0.75) = pi / 2: all of r along x.
                      AreaCase{"normal", Distribution::Normal, {0.5, 0.75}, 4 * kR, 0},
                      AreaCase{"ellipse", Distribution::Ellipse, {1.0, 0.5}, 4, 0},
                      AreaCase{"border ellipse", Distribution::BorderEllipse, {0.25}, 0, 2},
                      // The perimeter 4 (w + h) = 24 from -12: bottom edge, left, right, top.
                      AreaCase{"border rectangle, bottom", Distribution::BorderRectangle, {0.1}, -1.6f, -2},
                      AreaCase{"border rectangle, left", Distribution::BorderRectangle, {0.4}, -4, -2.4f + 2},
                      AreaCase{"border rectangle, right", Distribution::BorderRectangle, {0.6}, 4, 2.4f - 2},
                      AreaCase{"border rectangle, top", Distribution::BorderRectangle, {0.9}, 9.6f - 4 - 4, 2}),
    [](const ::testing::TestParamInfo<AreaCase>& info) {
        std::string name = info.param.name;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

TEST(ParticleSeeding, TheAreaTurnsByItsAngleAndDirectionFromTheCentreAddsItsBearing) {
    ScriptedRandom random({0.5, 1.0, 0.5});  // angle 0 (no spread), uniform offset (4, 0)
    spParticleSystem ps = emitter(random);
    ps->setSpeed(10);
    ps->setEmissionArea(Distribution::Uniform, 4, 2, static_cast<float>(M_PI / 2), true);
    ps->emit(1);
    const auto& p = last(*ps);
    EXPECT_NEAR(p.position.x, 0, 1e-5);
    EXPECT_NEAR(p.position.y, 4, 1e-5);
    // Bearing pi / 2 from the centre: the particle flies along +y.
    EXPECT_NEAR(p.velocity.x, 0, 1e-4);
    EXPECT_NEAR(p.velocity.y, 10, 1e-4);
}

TEST(ParticleSeeding, RelativeRotationAddsTheVelocitysBearing) {
    ScriptedRandom random({0.5});
    spParticleSystem ps = emitter(random);
    ps->setDirection(0.5f);
    ps->setSpeed(3);
    ps->setRotation(0.25f);
    ps->setRelativeRotation(true);
    ps->emit(1);
    EXPECT_NEAR(last(*ps).angle, 0.75f, 1e-5);
}

TEST(ParticleSeeding, SizeAndColourStartAtTheFirstEntry) {
    ScriptedRandom random;
    spParticleSystem ps = emitter(random);
    ps->setSizes({3, 5, 7});
    ps->setSizeVariation(1);
    ps->setColors({engine::Color(1, 2, 3, 4), engine::Color(9, 9, 9, 9)});
    ps->emit(1);
    EXPECT_FLOAT_EQ(last(*ps).size, 3);
    EXPECT_EQ(last(*ps).color, engine::Color(1, 2, 3, 4));
}

// The normal distribution's one pair serves both axes: two draws.
TEST(ParticleSeeding, TheNormalAreaTakesOnePairForBothAxes) {
    ScriptedRandom random({0.5, 0.5, 0.875});
    spParticleSystem ps = emitter(random);
    ps->setEmissionArea(Distribution::Normal, 1, 1, 0, false);
    ps->emit(1);
    EXPECT_EQ(random.reals, 14);
    const float phi = 6.2831855f * (1 - 0.875f);
    EXPECT_NEAR(last(*ps).position.x, kR * std::sin(phi), 1e-5);
    EXPECT_NEAR(last(*ps).position.y, kR * std::cos(phi), 1e-5);
}

}  // namespace
