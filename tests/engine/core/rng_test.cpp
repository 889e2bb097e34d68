#include "engine/core/rng.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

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

Generator makeGenerator(uint32_t seed) { return Generator(rng::create(seed)); }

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

// A stream moves one position for each pause from its last draw to the
// pause count of the next, however many: the words drawn after a pause are
// the ones the time puts them at, at every draw (not only at the first
// after it), and a long idle spell (here past a day, 17,280,000 pauses)
// moves it as far as its time. The function is the one every shared draw
// goes through.
TEST(Stream, MovesOnePositionForEachPausePassedAtEveryDraw) {
    const int64_t steps[] = {0, 1, 0, 3, 0, 0, 620, 1, 624, 625, 5000, 39936, 0, 100 * 39936, 17280000, 2};
    auto stream = std::make_unique<rng::Stream>();
    const int64_t start = 1000;
    rng::seed(*stream, 5489u, start);
    std::mt19937 reference(5489u);
    int64_t pauses = start;
    for (int64_t step : steps) {
        pauses += step;
        reference.discard(static_cast<unsigned long long>(step));
        ASSERT_EQ(rng::draw(*stream, pauses), reference()) << "after a step of " << step << " pauses";
    }
    // A pause count behind the stream's (a stream seeded ahead) moves nothing.
    ASSERT_EQ(rng::draw(*stream, start), reference());
}

// Runs `body` on a thread of its own, whose stream the first shared draw
// has not seeded yet.
template <class Body>
void onFreshThread(Body body) {
    std::thread thread(body);
    thread.join();
}

// The shared draws, on a stream seeded by hand: the streams are the same
// MT19937 (the standard library's beside it), and a range is drawn by
// down-scaling and rejection, q = x / (2^32 / range) while q < range, so
// that a power of two such as 2^31 takes every draw. The stream stands
// ahead of the time, so that no pause moves it while the test draws.
TEST(SharedGenerator, DrawsTheStreamsWordsByDownScaling) {
    onFreshThread([] {
        rng::seed(rng::threadStream(), 5489u, rng::pausesPassed() + (int64_t(1) << 40));
        std::mt19937 reference(5489u);
        const std::pair<int64_t, int64_t> spans[] = {
            {1, 6}, {0, 2147483647}, {1, 100}, {-2147483648, 2147483647}, {0, 4294967295},
            {1, 3000000000}, {0, 1}, {10, 1033}, {1, 6}};
        for (auto [a, b] : spans) {
            const uint64_t range = static_cast<uint64_t>(b - a) + 1;
            for (int i = 0; i < 700; ++i) {
                uint64_t q;
                if (range == (uint64_t(1) << 32)) {
                    q = reference();
                } else {
                    const uint64_t scale = (uint64_t(1) << 32) / range;
                    do {
                        q = reference() / scale;
                    } while (q >= range);
                }
                ASSERT_EQ(rng::randomSpan(a, b), a + static_cast<int64_t>(q)) << a << ".." << b << " draw " << i;
            }
        }
        for (int i = 0; i < 700; ++i) {
            const uint32_t x1 = reference(), x2 = reference();
            ASSERT_EQ(rng::randomReal(), (static_cast<double>(x1 >> 5) * 67108864.0 + (x2 >> 6)) / 9007199254740992.0);
        }
        EXPECT_EQ(rng::randomInt(1, 6), static_cast<int32_t>(1 + [&] {
                      uint32_t q;
                      do {
                          q = reference() / (4294967296u / 6);
                      } while (q >= 6);
                      return q;
                  }()));
    });
}

// The shared draws move with time: after each wait, every one of the
// following draws is as many positions further as the cycling thread
// counted pauses (read before and after the draw, since it counts beside
// it), not the words the stream held before the wait.
TEST(SharedGenerator, EachDrawMovesWithThePausesCounted) {
    onFreshThread([] {
        rng::init();  // the cycling thread runs from here on
        const int64_t seededAt = rng::pausesPassed();
        rng::seed(rng::threadStream(), 5489u, seededAt);
        std::mt19937 reference(5489u);
        std::vector<uint32_t> words(200000);
        for (uint32_t& word : words)
            word = reference();
        int64_t draws = 0;
        int64_t movedSoFar = 0;
        for (int wait = 0; wait < 6; ++wait) {
            // Until the count has gone on by three pauses, however loaded the machine.
            const int64_t from = rng::pausesPassed();
            for (int tries = 0; rng::pausesPassed() < from + 3 && tries < 2000; ++tries)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            ASSERT_GE(rng::pausesPassed(), from + 3) << "the pause count stood still";
            // After each wait a run of one form of draw, the three in turn:
            // a real number (two words), a power-of-two range (the word
            // halved, the range drawn from before) and a raw word.
            for (int i = 0; i < 70; ++i) {
                const int form = (wait + 2) % 3;
                const int64_t before = rng::pausesPassed() - seededAt;
                uint64_t value = 0;
                double real = 0;
                if (form == 0)
                    value = static_cast<uint32_t>(rng::randomInt(INT32_MIN, INT32_MAX));
                else if (form == 1)
                    value = static_cast<uint64_t>(rng::randomSpan(0, 2147483647));
                else
                    real = rng::randomReal();
                const int64_t after = rng::pausesPassed() - seededAt;
                ASSERT_LT(draws + after + 1, static_cast<int64_t>(words.size()));
                const auto matches = [&](size_t at) {
                    if (form == 0)
                        return words[at] == value;
                    if (form == 1)
                        return words[at] >> 1 == value;
                    return (static_cast<double>(words[at] >> 5) * 67108864.0 + (words[at + 1] >> 6)) /
                               9007199254740992.0 == real;
                };
                int64_t moved = -1;
                for (int64_t at = std::max(before, movedSoFar); at <= after && moved < 0; ++at)
                    if (matches(static_cast<size_t>(draws + at)))
                        moved = at;
                ASSERT_GE(moved, 0) << "draw " << i << " after wait " << wait << " is not at the time's position";
                movedSoFar = moved;
                draws += form == 2 ? 2 : 1;
            }
            EXPECT_GE(movedSoFar, (wait + 1) * 3);
        }
    });
}

// A process made by fork without exec draws numbers of its own, not the
// ones its parent draws next from the stream it copied.
TEST(SharedGenerator, AForkedChildDrawsFromAStreamOfItsOwn) {
    rng::randomInt(1, 6);  // the stream seeded before the fork
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        uint32_t words[16];
        for (uint32_t& word : words)
            word = static_cast<uint32_t>(rng::randomInt(INT32_MIN, INT32_MAX));
        const bool written = ::write(pipe[1], words, sizeof words) == ssize_t(sizeof words);
        ::_exit(written ? 0 : 1);
    }
    ::close(pipe[1]);
    std::vector<uint32_t> fromChild(16), fromParent(4000);
    const ssize_t got = ::read(pipe[0], fromChild.data(), 16 * sizeof(uint32_t));
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_EQ(got, ssize_t(16 * sizeof(uint32_t)));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (uint32_t& word : fromParent)
        word = static_cast<uint32_t>(rng::randomInt(INT32_MIN, INT32_MAX));
    // The parent's stream has moved on by the pauses of the child's run
    // meanwhile: the child's numbers anywhere in the parent's next ones are the fault.
    EXPECT_EQ(std::search(fromParent.begin(), fromParent.end(), fromChild.begin(), fromChild.end()), fromParent.end())
        << "the child drew its parent's numbers";
}

// Each thread draws from a stream of its own, seeded apart.
TEST(SharedGenerator, ThreadsDrawFromStreamsOfTheirOwn) {
    std::vector<uint32_t> first(16), second(16);
    onFreshThread([&first] {
        for (uint32_t& word : first)
            word = static_cast<uint32_t>(rng::randomInt(INT32_MIN, INT32_MAX));
    });
    onFreshThread([&second] {
        for (uint32_t& word : second)
            word = static_cast<uint32_t>(rng::randomInt(INT32_MIN, INT32_MAX));
    });
    EXPECT_NE(first, second);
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
