// The emission areas' statistics over many spawns from a fixed seed: where
// the points fall and how they spread.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/particles/particle_system.h"
#include "tests/engine/particles/particle_test_support.h"

namespace {

using engine::ParticleSystem;
using engine::spParticleSystem;
using Distribution = engine::AreaSpreadDistribution;

// Fills an emitter with 20000 particles in one call and judges an emission area by the points that
// result. Each test calls spawn() first, since moments() and countWhere() read exactly kSpawns
// records from the store and rely on its count check. The random source has a fixed seed, so the
// tolerances only have to fit one repeatable sample. Exact claims, such as no point outside the
// area, are counted against zero, while shares and moments get a margin.
constexpr uint32_t kSpawns = 20000;
constexpr float kW = 8;
constexpr float kH = 3;

struct Moments {
    double meanX = 0, meanY = 0, varX = 0, varY = 0;
};

class AreaStatistics : public ::testing::Test {
protected:
    // Every particle of one area at the emitter point (0, 0).
    void spawn(Distribution distribution) {
        // The emitter is declared after the random source, so it is destroyed first and the source
        // outlives its user.
        ps->setRandom(&random);
        ps->setEmissionArea(distribution, kW, kH, 0, false);
        ps->emit(kSpawns);
        ASSERT_EQ(ps->getCount(), kSpawns);
    }
    Moments moments() const {
        Moments m;
        for (uint32_t i = 0; i < kSpawns; ++i) {
            m.meanX += ps->getStore()[i].position.x;
            m.meanY += ps->getStore()[i].position.y;
        }
        m.meanX /= kSpawns;
        m.meanY /= kSpawns;
        // A second pass is needed because the variance is taken around the finished mean. It
        // divides by the full count, not by one less, which makes no visible difference at 20000
        // points.
        for (uint32_t i = 0; i < kSpawns; ++i) {
            m.varX += std::pow(ps->getStore()[i].position.x - m.meanX, 2);
            m.varY += std::pow(ps->getStore()[i].position.y - m.meanY, 2);
        }
        m.varX /= kSpawns;
        m.varY /= kSpawns;
        return m;
    }
    template <class Test>
    int countWhere(Test test) const {
        int n = 0;
        for (uint32_t i = 0; i < kSpawns; ++i)
            n += test(ps->getStore()[i].position) ? 1 : 0;
        return n;
    }

    particles_test::SeededRandom random{12345};
    spParticleSystem ps{new ParticleSystem(kSpawns)};
};

TEST_F(AreaStatistics, UniformFillsTheRectangleEvenly) {
    spawn(Distribution::Uniform);
    const Moments m = moments();
    EXPECT_NEAR(m.meanX, 0, 0.1);
    EXPECT_NEAR(m.meanY, 0, 0.04);
    // The extents are half sizes: x runs from -8 to 8, and an even spread over that range has the
    // variance 8 * 8 / 3 = 21.33. For y it is 3 * 3 / 3 = 3.
    EXPECT_NEAR(m.varX, kW * kW / 3, 0.6);
    EXPECT_NEAR(m.varY, kH * kH / 3, 0.1);
    EXPECT_EQ(countWhere([](const engine::Vector2& p) { return std::abs(p.x) > kW || std::abs(p.y) > kH; }), 0);
    // A quarter of the points in each quadrant.
    EXPECT_NEAR(countWhere([](const engine::Vector2& p) { return p.x > 0 && p.y > 0; }), kSpawns / 4, 300);
}

TEST_F(AreaStatistics, NormalSpreadsByTheExtentAsStandardDeviation) {
    spawn(Distribution::Normal);
    const Moments m = moments();
    EXPECT_NEAR(m.meanX, 0, 0.15);
    EXPECT_NEAR(m.meanY, 0, 0.06);
    EXPECT_NEAR(std::sqrt(m.varX), kW, 0.2);
    EXPECT_NEAR(std::sqrt(m.varY), kH, 0.08);
    // About 68 % within one deviation along x.
    EXPECT_NEAR(countWhere([](const engine::Vector2& p) { return std::abs(p.x) < kW; }), 0.6827 * kSpawns, 300);
}

TEST_F(AreaStatistics, EllipseStaysInsideAndReachesTheRim) {
    spawn(Distribution::Ellipse);
    auto r2 = [](const engine::Vector2& p) { return (p.x / kW) * (p.x / kW) + (p.y / kH) * (p.y / kH); };
    EXPECT_EQ(countWhere([&](const engine::Vector2& p) { return r2(p) > 1.0001; }), 0);
    // Points spread evenly by area would put a tenth, about 2000, in this outer ring; the test
    // asks for more than 1000.
    EXPECT_GT(countWhere([&](const engine::Vector2& p) { return r2(p) > 0.9; }), kSpawns / 20);
    const Moments m = moments();
    EXPECT_NEAR(m.meanX, 0, 0.1);
    EXPECT_NEAR(m.meanY, 0, 0.04);
}

TEST_F(AreaStatistics, BorderEllipseLiesOnTheRim) {
    spawn(Distribution::BorderEllipse);
    EXPECT_EQ(countWhere([](const engine::Vector2& p) {
                  return std::abs((p.x / kW) * (p.x / kW) + (p.y / kH) * (p.y / kH) - 1) > 1e-4;
              }),
              0);
    EXPECT_NEAR(countWhere([](const engine::Vector2& p) { return p.y > 0; }), kSpawns / 2, 300);
}

// Along the perimeter evenly: each edge gets its share of the length.
TEST_F(AreaStatistics, BorderRectangleLiesOnTheEdgesByTheirLength) {
    spawn(Distribution::BorderRectangle);
    const double perimeter = 4 * (kW + kH);
    auto onEdge = [](float v, float e) { return std::abs(std::abs(v) - e) < 1e-4; };
    EXPECT_EQ(countWhere([&](const engine::Vector2& p) { return !onEdge(p.x, kW) && !onEdge(p.y, kH); }), 0);
    const int top = countWhere([&](const engine::Vector2& p) { return onEdge(p.y, kH) && p.y > 0; });
    const int left = countWhere([&](const engine::Vector2& p) { return onEdge(p.x, kW) && p.x < 0; });
    // The perimeter is 44, so the top edge of length 16 expects about 7273 points and the left
    // edge of length 6 about 2727.
    EXPECT_NEAR(top, kSpawns * 2 * kW / perimeter, 300);
    EXPECT_NEAR(left, kSpawns * 2 * kH / perimeter, 250);
}

}  // namespace
