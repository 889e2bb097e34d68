#include "engine/core/rng.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

struct GeneratorDeleter {
    void operator()(rng::rng_data_t_* g) const { rng::destroy(g); }
};
using Generator = std::unique_ptr<rng::rng_data_t_, GeneratorDeleter>;

Generator makeGenerator(uint32_t seed) { return Generator(rng::create(seed, false)); }

// Pearson's statistic of observed counts against equal expected counts.
double chiSquare(const std::vector<long>& counts) {
    double total = 0;
    for (long c : counts)
        total += static_cast<double>(c);
    double expected = total / static_cast<double>(counts.size());
    double sum = 0;
    for (long c : counts)
        sum += (static_cast<double>(c) - expected) * (static_cast<double>(c) - expected) / expected;
    return sum;
}

TEST(Mt19937, MatchesStandardLibraryForSeveralSeeds) {
    for (uint32_t seed : {5489u, 1u, 42u, 0xFFFFFFFFu, 2024u}) {
        Generator g = makeGenerator(seed);
        std::mt19937 reference(seed);
        for (int i = 0; i < 20000; ++i)
            ASSERT_EQ(rng::nextUInt32(g.get()), reference()) << "seed " << seed << " output " << i;
    }
}

TEST(Mt19937, TenThousandthOutputOfDefaultSeed) {
    Generator g = makeGenerator(5489u);
    uint32_t value = 0;
    for (int i = 0; i < 10000; ++i)
        value = rng::nextUInt32(g.get());
    EXPECT_EQ(value, 4123659995u);
}

TEST(Mt19937, SelfTestPasses) { EXPECT_TRUE(rng::selfTest()); }

TEST(Mt19937, DeviceSeedIsNeverZeroAndVaries) {
    std::set<uint32_t> seen;
    for (int i = 0; i < 8; ++i) {
        uint32_t s = rng::deviceSeed();
        EXPECT_NE(s, 0u);
        seen.insert(s);
    }
    EXPECT_GT(seen.size(), 1u);
}

// The generator's spell since it last moved, set back by `pauses` pauses;
// its pause is ten minutes, so no more pass while the test runs.
Generator generatorIdleFor(int64_t pauses) {
    Generator g(rng::create(5489u, true, std::chrono::minutes(10)));
    std::lock_guard<std::mutex> lock(g->mutex);
    g->moved -= pauses * g->cyclePause;
    return g;
}

// Each pause that passed moves the sequence by one position, counted at the
// next draw: as a thread skipping one word per pause would have, without
// one. A long idle spell moves it by kLargestCatchUp positions at most.
TEST(Mt19937, MovesOnePositionForEachPausePassed) {
    const int64_t cases[] = {0, 1, 3, 623, 624, 625, 5000, rng::kLargestCatchUp, 100 * rng::kLargestCatchUp};
    for (int64_t pauses : cases) {
        Generator g = generatorIdleFor(pauses);
        std::mt19937 reference(5489u);
        reference.discard(static_cast<unsigned long long>(std::min(pauses, rng::kLargestCatchUp)));
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(rng::nextUInt32(g.get()), reference()) << pauses << " pauses, output " << i;
    }
}

TEST(Mt19937, AGeneratorWithoutTimeStaysWhereItWas) {
    Generator g = makeGenerator(5489u);
    {
        std::lock_guard<std::mutex> lock(g->mutex);
        g->moved -= std::chrono::hours(1);
    }
    EXPECT_EQ(rng::nextUInt32(g.get()), 3499211612u);
}

size_t threadsOfProcess() {
    size_t count = 0;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(tasks))
            count += entry->d_name[0] != '.';
        closedir(tasks);
    }
    return count;
}

// Moving with time takes no thread that wakes to move it: an idle terminal
// spends nothing on its generator.
TEST(Mt19937, MovingWithTimeStartsNoThread) {
    const size_t before = threadsOfProcess();
    Generator g(rng::create(0, true));
    rng::randomInt(1, 6);
    rng::randomReal();
    EXPECT_EQ(threadsOfProcess(), before);
}

TEST(UniformInt, EqualBoundsReturnTheBoundWithoutDrawing) {
    Generator g = makeGenerator(5489u);
    EXPECT_EQ(rng::uniformInt(g.get(), 5, 5), 5);
    EXPECT_EQ(rng::uniformInt(g.get(), 3, 2), 2);
    EXPECT_EQ(rng::nextUInt32(g.get()), 3499211612u);  // nothing was consumed
}

TEST(UniformInt, FullRangeReturnsTheRawDraw) {
    Generator g = makeGenerator(5489u);
    std::mt19937 reference(5489u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(rng::uniformInt(g.get(), INT32_MIN, INT32_MAX), static_cast<int32_t>(reference()));
}

TEST(UniformInt, StaysInsideBoundsAcrossRanges) {
    Generator g = makeGenerator(77u);
    const std::pair<int32_t, int32_t> ranges[] = {
        {1, 6}, {0, 1}, {-10, 10}, {INT32_MIN, INT32_MIN + 1}, {INT32_MAX - 1, INT32_MAX},
        {INT32_MIN, 0}, {-1, INT32_MAX}, {1, 65535}, {0, 16777215}};
    for (auto [a, b] : ranges) {
        for (int i = 0; i < 2000; ++i) {
            int32_t v = rng::uniformInt(g.get(), a, b);
            ASSERT_GE(v, a);
            ASSERT_LE(v, b);
        }
    }
}

TEST(UniformInt, DieIsUniformByChiSquare) {
    Generator g = makeGenerator(20240601u);
    std::vector<long> counts(6, 0);
    for (int i = 0; i < 600000; ++i)
        ++counts[rng::uniformInt(g.get(), 1, 6) - 1];
    EXPECT_LT(chiSquare(counts), 20.515);  // 5 degrees of freedom, p = 0.001
}

TEST(UniformInt, WideRangeWithHeavyRejectionIsUniformByChiSquare) {
    // 3,000,000,001 values: about 30% of the raw outputs are rejected.
    Generator g = makeGenerator(99u);
    const int32_t a = -1500000000, b = 1500000000;
    const double range = 3000000001.0;
    std::vector<long> counts(10, 0);
    for (int i = 0; i < 500000; ++i) {
        double offset = static_cast<double>(rng::uniformInt(g.get(), a, b)) - a;
        ++counts[static_cast<size_t>(offset * 10.0 / range)];
    }
    EXPECT_LT(chiSquare(counts), 27.877);  // 9 degrees of freedom, p = 0.001
}

TEST(UniformReal, ComposesTwoConsecutiveOutputs) {
    Generator g = makeGenerator(5489u);
    std::mt19937 reference(5489u);
    for (int i = 0; i < 1000; ++i) {
        uint32_t x1 = reference(), x2 = reference();
        double expected = (static_cast<double>(x1 >> 5) * 67108864.0 + (x2 >> 6)) / 9007199254740992.0;
        ASSERT_EQ(rng::uniformReal(g.get()), expected);
    }
}

TEST(UniformReal, StaysBelowOneAndIsUniformByChiSquare) {
    Generator g = makeGenerator(31337u);
    std::vector<long> counts(20, 0);
    for (int i = 0; i < 400000; ++i) {
        double v = rng::uniformReal(g.get());
        ASSERT_GE(v, 0.0);
        ASSERT_LT(v, 1.0);
        ++counts[static_cast<size_t>(v * 20)];
    }
    EXPECT_LT(chiSquare(counts), 43.820);  // 19 degrees of freedom, p = 0.001
}

TEST(SharedGenerator, RejectsReversedBounds) {
    try {
        rng::randomInt(3, 2);
        FAIL() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "rng arg: b < a");
    }
}

TEST(SharedGenerator, DrawsInRangeFromSeveralThreads) {
    std::vector<std::thread> threads;
    std::atomic<int> bad{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&bad] {
            for (int i = 0; i < 5000; ++i) {
                int32_t v = rng::randomInt(1, 6);
                double r = rng::randomReal();
                if (v < 1 || v > 6 || r < 0.0 || r >= 1.0)
                    ++bad;
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_EQ(rng::randomInt(5, 5), 5);
    EXPECT_NO_THROW(rng::randomInt(INT32_MIN, INT32_MAX));
}

// The span of an unsigned 32-bit range, and the edges where a range of more
// than 2^32 values is refused.
TEST(SharedGenerator, SpanTakesTheUnsignedRangeToo) {
    const std::pair<int64_t, int64_t> spans[] = {{0, 4294967295}, {1, 4294967295}, {0, 2147483648},
                                                 {INT32_MIN, INT32_MAX}, {4294967294, 4294967295}, {-1, 4294967294}};
    for (auto [a, b] : spans) {
        bool upperHalf = false;
        for (int i = 0; i < 200; ++i) {
            const int64_t v = rng::randomSpan(a, b);
            ASSERT_GE(v, a);
            ASSERT_LE(v, b);
            upperHalf = upperHalf || v > a + (b - a) / 2;
        }
        EXPECT_TRUE(upperHalf) << a << ".." << b;
    }
    EXPECT_EQ(rng::randomSpan(4294967295, 4294967295), 4294967295);
    EXPECT_THROW(rng::randomSpan(-1, 4294967295), std::invalid_argument);
    EXPECT_THROW(rng::randomSpan(INT64_MIN, INT64_MAX), std::invalid_argument);
    EXPECT_THROW(rng::randomSpan(3, 2), std::invalid_argument);
}

// Threads draw from blocks of the shared sequence that each takes whole:
// drawing at once, every thread's draws are still uniform.
TEST(SharedGenerator, DieIsUniformFromSeveralThreadsAtOnce) {
    std::vector<std::vector<long>> counts(4, std::vector<long>(6, 0));
    std::vector<std::thread> threads;
    for (auto& mine : counts)
        threads.emplace_back([&mine] {
            for (int i = 0; i < 120000; ++i)
                ++mine[static_cast<size_t>(rng::randomInt(1, 6) - 1)];
        });
    for (auto& t : threads)
        t.join();
    for (const auto& mine : counts)
        EXPECT_LT(chiSquare(mine), 20.515);  // 5 degrees of freedom, p = 0.001
}

TEST(SharedGenerator, Random64UsesAllThreeParts) {
    uint64_t orAll = 0;
    for (int i = 0; i < 200; ++i)
        orAll |= rng::random64();
    EXPECT_EQ(orAll, ~0ull);  // every bit appears set at least once
}

}  // namespace
