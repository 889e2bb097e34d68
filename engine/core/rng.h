#pragma once
// The process's random numbers: MT19937, seeded from the system's random
// device, proven by a self-test on first use and moved on with time (one
// position for every pause since start-up) so that the point in the
// sequence at which a caller draws depends on the time since start-up and
// not only on earlier draws.
//
// Every thread that draws has a stream of its own, seeded from the random
// device at its first draw: no draw takes a lock or waits for another
// thread, and two worlds drawing at once never meet. A thread started at
// the first draw ("rng cycle") counts the pauses; at each draw the stream
// is moved on by the pauses counted since its last one, however many, so
// that the words a draw takes are the ones the time puts it at.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace rng {

constexpr int kStateWords = 624;
// How often the sequence moves on by one position.
constexpr std::chrono::milliseconds kCyclePause{5};

// The state of one generator drawn from under its mutex (the self-test's
// reference and the callers that want a seeded sequence of their own).
struct rng_data_t_ {
    uint32_t state[kStateWords] = {};
    // Next state word not yet consumed; kStateWords means the next draw regenerates first.
    int32_t index = kStateWords;
    std::mutex mutex;
};

// Makes a generator; seed 0 takes a seed from the random device.
rng_data_t_* create(uint32_t seed);
// Frees the generator.
void destroy(rng_data_t_* generator);

// Next tempered output, under the generator's mutex.
uint32_t nextUInt32(rng_data_t_* generator);
// Uniform in [a, b]; a >= b gives b without drawing. The full 32-bit range gives the raw draw.
int32_t uniformInt(rng_data_t_* generator, int32_t a, int32_t b);
// Uniform in [0, 1) with 53 random bits from two consecutive outputs.
double uniformReal(rng_data_t_* generator);

// One thread's stream: the generator's state with its words tempered once
// per regeneration, where it stands in time, and the range last drawn from
// with its scale's reciprocal (a game draws from one range again and again).
struct Stream {
    uint32_t state[kStateWords];
    uint32_t tempered[kStateWords];
    int32_t index;
    bool seeded;
    // The pause count (pausesPassed) the stream was last moved to.
    int64_t movedTo;
    uint32_t lastRange;
    uint64_t lastReciprocal;
};

namespace detail {
// The calling thread's stream (zero, unseeded, at the thread's start) and
// the pause count the cycling thread keeps: a real number's draw, the
// commonest form of math.random, is inline in its callers.
extern constinit thread_local Stream drawingStream;
extern constinit std::atomic<int64_t> pauseCount;
// A real number's draw that seeds, moves or regenerates the stream first.
double realAfterRefill();
// randomSpan's whole draw: its checks, a new range, a rejection, seeding,
// moving or regenerating the stream.
int64_t spanAfterRefill(int64_t a, int64_t b);
// (x1 >> 5) * 2^26 + (x2 >> 6) as one 53-bit integer, exact, then scaled.
inline double composeReal(uint32_t x1, uint32_t x2) {
    const uint64_t bits = (static_cast<uint64_t>(x1 >> 5) << 26) | (x2 >> 6);
    return static_cast<double>(static_cast<int64_t>(bits)) * (1.0 / 9007199254740992.0);
}
}  // namespace detail

// Seeds the stream by the standard single-seed initialisation; it stands at
// the pause count given.
void seed(Stream& stream, uint32_t seed, int64_t pauses);
// Moves the stream one position further for each pause from its last draw
// to `pauses` (however many: the sequence goes where the time puts it),
// then gives its next output.
uint32_t draw(Stream& stream, int64_t pauses);
// The pauses passed since the system started, as the cycling thread last
// counted them (the count the draws move by).
int64_t pausesPassed();
// The calling thread's stream; the first draw through the shared functions
// below seeds it from the random device, after the process's self-test.
Stream& threadStream();

// A non-zero 32-bit value from the system's random source, read afresh each time.
uint32_t deviceSeed();
// True when the random device varies and a seeded stream reproduces the reference outputs.
bool selfTest();

// Runs the self-test once for the process and starts the cycling thread.
// Throws std::runtime_error "rng error" when the test fails; the next call
// tries again.
void init();

// The shared functions: each draws from the calling thread's stream.
// Uniform in [a, b]; throws std::invalid_argument "rng arg: b < a" when a > b.
int32_t randomInt(int32_t a, int32_t b);
// Uniform in [a, b] for bounds of up to 2^32 values between them (a signed
// or an unsigned 32-bit range): a >= b gives b without drawing; otherwise
// a + q with q drawn by down-scaling and rejection, and the raw draw added
// to a for all 2^32. Throws std::invalid_argument "rng arg: b < a" when
// a > b and "rng arg: range" when the bounds are more than 2^32 values apart.
inline int64_t randomSpan(int64_t a, int64_t b) {
    Stream& s = detail::drawingStream;
    const uint64_t span = static_cast<uint64_t>(b) - static_cast<uint64_t>(a);
    // The same range as the last draw, a word left and the time unchanged:
    // the word by the kept reciprocal, unless the word is one to reject.
    if (a < b && span < UINT32_MAX && static_cast<uint32_t>(span + 1) == s.lastRange && s.lastReciprocal != 0 &&
        s.seeded && s.index < kStateWords && s.movedTo == detail::pauseCount.load(std::memory_order_relaxed)) {
        const uint32_t x = s.tempered[s.index];
        const auto q = static_cast<uint32_t>((static_cast<unsigned __int128>(s.lastReciprocal) * x) >> 64);
        if (q < s.lastRange) {
            ++s.index;
            return a + q;
        }
    }
    return detail::spanAfterRefill(a, b);
}
// Uniform in [0, 1): two consecutive outputs of the stream, taken together.
inline double randomReal() {
    Stream& s = detail::drawingStream;
    const int32_t at = s.index;
    if (s.seeded && at <= kStateWords - 2 && s.movedTo == detail::pauseCount.load(std::memory_order_relaxed)) {
        s.index = at + 2;
        uint64_t pair;  // the two words in one load, the first in the low half
        std::memcpy(&pair, s.tempered + at, sizeof pair);
        return detail::composeReal(static_cast<uint32_t>(pair), static_cast<uint32_t>(pair >> 32));
    }
    return detail::realAfterRefill();
}
// 64 bits made of three uniform draws (24 + 24 + 16 bits).
uint64_t random64();

}  // namespace rng
