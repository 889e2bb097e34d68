#pragma once
// The process's one random generator: MT19937, seeded from the system's
// random device, proven by a self-test on first use and kept moving by a
// background thread so that the point in the sequence at which a caller draws
// depends on the time since start-up and not only on earlier draws.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace rng {

constexpr int kStateWords = 624;
// How often the background thread moves the sequence on by one position.
constexpr std::chrono::milliseconds kCyclePause{5};

// The state of one generator.
struct rng_data_t_ {
    uint32_t state[kStateWords] = {};
    // Next state word not yet consumed; kStateWords means the next draw regenerates first.
    int32_t index = kStateWords;
    bool stop = false;  // written and read under mutex only
    std::mutex mutex;
    // Set with `stop`: ends the cycling thread's pause at once.
    std::condition_variable stopped;
    std::thread cycler;  // empty for a generator made without one
};

// Makes a generator; seed 0 takes a seed from the random device. With a
// thread, the sequence moves on by one position every `cyclePause`.
rng_data_t_* create(uint32_t seed, bool withThread, std::chrono::milliseconds cyclePause = kCyclePause);
// Stops and joins the cycling thread, if any, and frees the generator.
void destroy(rng_data_t_* generator);

// Next tempered output, under the generator's mutex.
uint32_t nextUInt32(rng_data_t_* generator);
// Uniform in [a, b]; a >= b gives b without drawing. The full 32-bit range gives the raw draw.
int32_t uniformInt(rng_data_t_* generator, int32_t a, int32_t b);
// Uniform in [0, 1) with 53 random bits from two consecutive outputs.
double uniformReal(rng_data_t_* generator);

// A non-zero 32-bit value from a fresh random device.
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
// Uniform in [0, 1).
double randomReal();
// 64 bits made of three uniform draws (24 + 24 + 16 bits).
uint64_t random64();

}  // namespace rng
