#include "engine/core/rng.h"

#include <sys/random.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <random>
#include <stdexcept>

namespace rng {
namespace {

constexpr uint32_t kReference[] = {
#include "engine/core/mt19937_reference.inc"
};
static_assert(sizeof(kReference) / sizeof(kReference[0]) == 5000, "reference table holds 5000 outputs");

void seedState(rng_data_t_* g, uint32_t seed) {
    g->state[0] = seed;
    for (int i = 1; i < kStateWords; ++i) {
        uint32_t prev = g->state[i - 1];
        g->state[i] = 1812433253u * (prev ^ (prev >> 30)) + static_cast<uint32_t>(i);
    }
    g->index = kStateWords;
}

// Regenerates all 624 words in place (the MT19937 twist), word after word:
// the words from 227 on are made from words already regenerated, as the
// algorithm's modular indices give them, here without a division each.
void twist(rng_data_t_* g) {
    constexpr int kShift = 397;
    constexpr uint32_t kMatrix = 0x9908B0DFu;
    uint32_t* s = g->state;
    const auto next = [](uint32_t word, uint32_t following, uint32_t far) {
        const uint32_t y = (word & 0x80000000u) | (following & 0x7FFFFFFFu);
        return far ^ (y >> 1) ^ ((y & 1u) ? kMatrix : 0u);
    };
    int i = 0;
    for (; i < kStateWords - kShift; ++i)
        s[i] = next(s[i], s[i + 1], s[i + kShift]);
    for (; i < kStateWords - 1; ++i)
        s[i] = next(s[i], s[i + 1], s[i + kShift - kStateWords]);
    s[kStateWords - 1] = next(s[kStateWords - 1], s[0], s[kShift - 1]);
}

uint32_t temper(uint32_t y) {
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

// One output; the caller holds the generator's mutex.
uint32_t drawLocked(rng_data_t_* g) {
    if (g->index >= kStateWords) {
        twist(g);
        g->index = 0;
    }
    return temper(g->state[g->index++]);
}

// Moves the sequence on by the pauses passed since it last moved, as a
// thread skipping one position per pause would have; the caller holds the
// generator's mutex.
void catchUp(rng_data_t_* g) {
    if (!g->movesWithTime)
        return;
    const auto now = std::chrono::steady_clock::now();
    const int64_t passed = (now - g->moved) / g->cyclePause;
    if (passed <= 0)
        return;
    g->moved += passed * g->cyclePause;
    int64_t skip = std::min(passed, kLargestCatchUp);
    while (skip > 0) {
        if (g->index >= kStateWords) {
            twist(g);
            g->index = 0;  // the skip below counts word 0 as consumed
        }
        const int64_t step = std::min<int64_t>(skip, kStateWords - g->index);
        g->index += static_cast<int32_t>(step);
        skip -= step;
    }
}

// Owns the shared generator and destroys it at process exit.
struct SharedHolder {
    Shared shared;
    std::atomic<bool> ready{false};
    std::mutex initMutex;
    ~SharedHolder() {
        if (shared.generator) {
            destroy(shared.generator);
            shared.generator = nullptr;
        }
    }
};

SharedHolder& holder() {
    static SharedHolder h;
    return h;
}

// Creates and tests the shared generator once; a failure leaves it absent so
// that the next use starts again from scratch.
Shared& ensureShared() {
    SharedHolder& h = holder();
    if (h.ready.load(std::memory_order_acquire))
        return h.shared;
    std::lock_guard<std::mutex> lock(h.initMutex);
    if (h.ready.load(std::memory_order_relaxed))
        return h.shared;
    rng_data_t_* g = create(0, true);
    if (!g)
        throw std::runtime_error("rng init");
    bool passed = false;
    try {
        passed = selfTest();
    } catch (...) {
        destroy(g);
        throw;
    }
    if (!passed) {
        destroy(g);
        throw std::runtime_error("rng error");
    }
    h.shared.generator = g;
    h.ready.store(true, std::memory_order_release);
    return h.shared;
}

double composeReal(uint32_t x1, uint32_t x2) {
    return ((x1 >> 5) * 67108864.0 + (x2 >> 6)) * (1.0 / 9007199254740992.0);
}

// The outputs a thread took from the shared generator and has not used yet.
struct ThreadBlock {
    uint32_t words[kThreadBlockWords];
    int next = kThreadBlockWords;
};
thread_local ThreadBlock threadBlock;

// Takes the next block of the shared sequence, moved on with time first.
void refill(ThreadBlock& block) {
    Shared& s = ensureShared();
    std::lock_guard<std::mutex> global(s.globalMutex);
    std::lock_guard<std::mutex> lock(s.generator->mutex);
    rng_data_t_* g = s.generator;
    catchUp(g);
    // The state's words in runs, each run tempered in one loop.
    int taken = 0;
    while (taken < kThreadBlockWords) {
        if (g->index >= kStateWords) {
            twist(g);
            g->index = 0;
        }
        const int run = std::min(kThreadBlockWords - taken, kStateWords - g->index);
        for (int i = 0; i < run; ++i)
            block.words[taken + i] = temper(g->state[g->index + i]);
        g->index += run;
        taken += run;
    }
    block.next = 0;
}

inline uint32_t sharedDraw() {
    ThreadBlock& block = threadBlock;
    if (block.next == kThreadBlockWords)
        refill(block);
    return block.words[block.next++];
}

// Uniform in [0, range) by down-scaling and rejection, as uniformInt draws.
inline uint32_t sharedBelow(uint32_t range) {
    const uint32_t scale = 4294967295u / range;
    uint32_t q;
    do {
        q = sharedDraw() / scale;
    } while (q >= range);
    return q;
}

// One value of the system's random source: the kernel's, read directly (a
// standard random device costs some 20 us to set up, and the first draw's
// self-test asks for 30 values, on the terminal's first frame); the
// standard device where the call is refused.
uint32_t systemRandomValue() {
    uint32_t value = 0;
    if (getrandom(&value, sizeof value, 0) == ssize_t(sizeof value))
        return value;
    std::random_device device("default");
    return device();
}

}  // namespace

uint32_t deviceSeed() {
    for (;;) {
        const uint32_t value = systemRandomValue();
        if (value != 0)
            return value;
    }
}

rng_data_t_* create(uint32_t seed, bool movesWithTime, std::chrono::milliseconds cyclePause) {
    auto* g = new rng_data_t_;
    try {
        seedState(g, seed != 0 ? seed : deviceSeed());
    } catch (...) {
        delete g;
        throw;
    }
    g->movesWithTime = movesWithTime;
    g->cyclePause = std::max<std::chrono::steady_clock::duration>(cyclePause, std::chrono::milliseconds(1));
    g->moved = std::chrono::steady_clock::now();
    return g;
}

void destroy(rng_data_t_* generator) { delete generator; }

uint32_t nextUInt32(rng_data_t_* generator) {
    std::lock_guard<std::mutex> lock(generator->mutex);
    catchUp(generator);
    return drawLocked(generator);
}

int32_t uniformInt(rng_data_t_* generator, int32_t a, int32_t b) {
    if (a >= b)
        return b;
    uint32_t range = static_cast<uint32_t>(b) - static_cast<uint32_t>(a) + 1u;
    std::lock_guard<std::mutex> lock(generator->mutex);
    catchUp(generator);
    if (range == 0)  // all 2^32 values: every raw output is already uniform
        return static_cast<int32_t>(drawLocked(generator));
    uint32_t scale = 4294967295u / range;
    uint32_t q;
    do {
        q = drawLocked(generator) / scale;
    } while (q >= range);
    return static_cast<int32_t>(static_cast<uint32_t>(a) + q);
}

double uniformReal(rng_data_t_* generator) {
    uint32_t x1, x2;
    {
        std::lock_guard<std::mutex> lock(generator->mutex);
        catchUp(generator);
        x1 = drawLocked(generator);
        x2 = drawLocked(generator);
    }
    return composeReal(x1, x2);
}

bool selfTest() {
    for (int round = 0; round < 10; ++round) {
        uint32_t first = deviceSeed(), second = deviceSeed(), third = deviceSeed();
        if (first == second && second == third)
            return false;
    }
    rng_data_t_* g = create(5489u, false);
    bool ok = true;
    for (uint32_t expected : kReference) {
        if (nextUInt32(g) != expected) {
            ok = false;
            break;
        }
    }
    destroy(g);
    return ok;
}

Shared& instance() { return ensureShared(); }

void init() { ensureShared(); }

int32_t randomInt(int32_t a, int32_t b) {
    if (a > b)
        throw std::invalid_argument("rng arg: b < a");
    if (a == b)
        return b;
    const uint32_t range = static_cast<uint32_t>(b) - static_cast<uint32_t>(a) + 1u;
    if (range == 0)  // all 2^32 values: every raw output is already uniform
        return static_cast<int32_t>(sharedDraw());
    return static_cast<int32_t>(static_cast<uint32_t>(a) + sharedBelow(range));
}

int64_t randomSpan(int64_t a, int64_t b) {
    if (a > b)
        throw std::invalid_argument("rng arg: b < a");
    if (static_cast<uint64_t>(b) - static_cast<uint64_t>(a) > UINT32_MAX)
        throw std::invalid_argument("rng arg: range");
    if (a == b)
        return b;
    const auto range = static_cast<uint32_t>(static_cast<uint64_t>(b) - static_cast<uint64_t>(a) + 1u);
    return a + (range == 0 ? sharedDraw() : sharedBelow(range));
}

double randomReal() {
    ThreadBlock& block = threadBlock;
    // Both halves from one block, so that they are consecutive outputs.
    if (block.next > kThreadBlockWords - 2)
        refill(block);
    const uint32_t x1 = block.words[block.next++];
    const uint32_t x2 = block.words[block.next++];
    return composeReal(x1, x2);
}

uint64_t random64() {
    const auto h = static_cast<uint64_t>(randomInt(0, 16777215));
    const auto m = static_cast<uint64_t>(randomInt(0, 16777215));
    const auto l = static_cast<uint64_t>(randomInt(0, 65535));
    return (h << 40) + (m << 16) + l;
}

}  // namespace rng
