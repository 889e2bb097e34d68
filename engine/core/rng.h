#pragma once
// The process's one random generator: MT19937, seeded from the system's
// random device, proven by a self-test on first use and moved on with time
// (one position for every pause since start-up) so that the point in the
// sequence at which a caller draws depends on the time since start-up and
// not only on earlier draws.
//
// Nothing wakes to move it: the positions the pauses would have skipped are
// counted and skipped at the next draw, so an idle process takes no CPU for
// it. A thread draws from a block of the shared generator's outputs that it
// takes whole under the lock; its draws in between take no lock, and two
// threads drawing at once do not wait on each other for every number.
#include <chrono>
#include <cstdint>
#include <mutex>

namespace rng {

constexpr int kStateWords = 624;
// How often the sequence moves on by one position.
constexpr std::chrono::milliseconds kCyclePause{5};
// The outputs a thread takes from the shared generator at a time.
constexpr int kThreadBlockWords = 64;
// A longer idle spell moves the sequence by this many positions at most, so
// that the first draw after hours costs no more than some hundred twists.
constexpr int64_t kLargestCatchUp = 64 * kStateWords;

// The state of one generator.
struct rng_data_t_ {
    uint32_t state[kStateWords] = {};
    // Next state word not yet consumed; kStateWords means the next draw regenerates first.
    int32_t index = kStateWords;
    std::mutex mutex;
    // Moving with time: the sequence is one position further for every
    // `cyclePause` since `moved`, counted when next drawn from.
    bool movesWithTime = false;
    std::chrono::steady_clock::duration cyclePause = kCyclePause;
    std::chrono::steady_clock::time_point moved;
};

// Makes a generator; seed 0 takes a seed from the random device. Moving
// with time, the sequence goes on by one position every `cyclePause`.
rng_data_t_* create(uint32_t seed, bool movesWithTime, std::chrono::milliseconds cyclePause = kCyclePause);
// Frees the generator.
void destroy(rng_data_t_* generator);

// Next tempered output, under the generator's mutex.
uint32_t nextUInt32(rng_data_t_* generator);
// Uniform in [a, b]; a >= b gives b without drawing. The full 32-bit range gives the raw draw.
int32_t uniformInt(rng_data_t_* generator, int32_t a, int32_t b);
// Uniform in [0, 1) with 53 random bits from two consecutive outputs.
double uniformReal(rng_data_t_* generator);

// A non-zero 32-bit value from the system's random source, read afresh each time.
uint32_t deviceSeed();
// True when the random device varies and a seeded generator reproduces the reference outputs.
bool selfTest();

// The shared generator and the mutex that serialises its callers.
struct Shared {
    rng_data_t_* generator = nullptr;
    std::mutex globalMutex;
};

// The shared generator, created, seeded and self-tested on first use.
// Throws std::runtime_error "rng init" or "rng error" when that fails; the next call retries.
Shared& instance();
void init();

// Uniform in [a, b]; throws std::invalid_argument "rng arg: b < a" when a > b.
int32_t randomInt(int32_t a, int32_t b);
// Uniform in [a, b] for bounds of up to 2^32 values between them (a signed
// or an unsigned 32-bit range): a >= b gives b without drawing; otherwise
// the draws of randomInt, a + q, and the raw draw added to a for all 2^32.
// Throws std::invalid_argument "rng arg: b < a" when a > b and "rng arg:
// range" when the bounds are more than 2^32 values apart.
int64_t randomSpan(int64_t a, int64_t b);
// Uniform in [0, 1).
double randomReal();
// 64 bits made of three uniform draws (24 + 24 + 16 bits).
uint64_t random64();

}  // namespace rng
