#include "engine/core/rng.h"

#include <pthread.h>
#include <sys/random.h>
#include <unistd.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <climits>
#include <cstring>
#include <memory>
#include <random>
#include <stdexcept>
#include <thread>

namespace rng {
namespace {

constexpr uint32_t kReference[] = {
#include "engine/core/mt19937_reference.inc"
};
static_assert(sizeof(kReference) / sizeof(kReference[0]) == 5000, "reference table holds 5000 outputs");

void seedWords(uint32_t* state, uint32_t seed) {
    state[0] = seed;
    for (int i = 1; i < kStateWords; ++i) {
        const uint32_t prev = state[i - 1];
        state[i] = 1812433253u * (prev ^ (prev >> 30)) + static_cast<uint32_t>(i);
    }
}

// Regenerates all 624 words in place (the MT19937 twist), word after word:
// the words from 227 on are made from words already regenerated, as the
// algorithm's modular indices give them, here without a division each.
// Eight words at a time where that gives the same words: each reads the
// next word before it is regenerated and a far one at least 227 away.
void twist(uint32_t* s) {
    constexpr int kShift = 397;
    constexpr uint32_t kMatrix = 0x9908B0DFu;
    const auto next = [](uint32_t word, uint32_t following, uint32_t far) {
        const uint32_t y = (word & 0x80000000u) | (following & 0x7FFFFFFFu);
        return far ^ (y >> 1) ^ ((y & 1u) ? kMatrix : 0u);
    };
    using Words = uint32_t __attribute__((vector_size(32)));
    constexpr int kLanes = sizeof(Words) / sizeof(uint32_t);
    const auto nextLanes = [s](int i, int far) {
        Words word, following, farWord;
        std::memcpy(&word, s + i, sizeof word);
        std::memcpy(&following, s + i + 1, sizeof following);
        std::memcpy(&farWord, s + far, sizeof farWord);
        const Words y = (word & 0x80000000u) | (following & 0x7FFFFFFFu);
        const Words odd = -(y & 1u);  // all ones where the low bit is set
        const Words words = farWord ^ (y >> 1) ^ (odd & kMatrix);
        std::memcpy(s + i, &words, sizeof words);
    };
    int i = 0;
    for (; i + kLanes <= kStateWords - kShift; i += kLanes)
        nextLanes(i, i + kShift);
    for (; i < kStateWords - kShift; ++i)
        s[i] = next(s[i], s[i + 1], s[i + kShift]);
    for (; i + kLanes < kStateWords; i += kLanes)
        nextLanes(i, i + kShift - kStateWords);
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
        twist(g->state);
        g->index = 0;
    }
    return temper(g->state[g->index++]);
}

// The next state of the stream, its words tempered eight at a time.
void regenerate(Stream& s) {
    twist(s.state);
    using Words = uint32_t __attribute__((vector_size(32)));
    constexpr int kLanes = sizeof(Words) / sizeof(uint32_t);
    static_assert(kStateWords % kLanes == 0, "the state is whole lanes");
    for (int i = 0; i < kStateWords; i += kLanes) {
        Words y;
        std::memcpy(&y, s.state + i, sizeof y);
        y ^= y >> 11;
        y ^= (y << 7) & 0x9D2C5680u;
        y ^= (y << 15) & 0xEFC60000u;
        y ^= y >> 18;
        std::memcpy(s.tempered + i, &y, sizeof y);
    }
    s.index = 0;
}

// Skips the positions of the pauses passed since the stream last moved, as
// a thread discarding one output per pause would have. A long idle spell
// costs one regeneration for every 624 pauses (some 3 s each), tempered
// once at the end.
[[gnu::noinline]] void moveOn(Stream& s, int64_t pauses) {
    int64_t skip = pauses - s.movedTo;
    if (skip <= 0)  // the coarse clock never goes back; a stream seeded by hand may stand ahead
        return;
    s.movedTo = pauses;
    const int64_t left = kStateWords - s.index;
    if (skip < left) {
        s.index += static_cast<int32_t>(skip);
        return;
    }
    skip -= left;
    while (skip >= kStateWords) {
        twist(s.state);
        skip -= kStateWords;
    }
    regenerate(s);
    s.index = static_cast<int32_t>(skip);
}

// The pauses passed since the system started on its coarse monotonic clock.
int64_t clockPauses() {
    constexpr int64_t kPauseNs = std::chrono::nanoseconds(kCyclePause).count();
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return (static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec) / kPauseNs;
}

// A process made by fork without exec begins with a copy of the forking
// thread's stream: it would draw the very numbers its parent draws next.
// Its first draw seeds a stream of its own instead.
void forgetStreamInChild() { detail::drawingStream.seeded = false; }

// The thread that keeps the pause count: every pause it stores the clock's
// count, so that no draw reads a clock (some 7 ns a read, more than the
// rest of a draw). Named "rng cycle"; stopped and joined at process exit.
class Cycler {
public:
    void start() {
        detail::pauseCount.store(clockPauses(), std::memory_order_relaxed);
        pthread_atfork(nullptr, nullptr, &forgetStreamInChild);
        owner_ = getpid();
        thread_ = std::make_unique<std::thread>([this] { run(); });
    }
    ~Cycler() {
        if (!thread_)
            return;
        if (owner_ != getpid()) {
            // A child made by fork: the thread is its parent's, not here to join.
            (void)thread_.release();
            return;
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        woken_.notify_one();
        thread_->join();
    }

private:
    void run() {
        pthread_setname_np(pthread_self(), "rng cycle");
        std::unique_lock<std::mutex> lock(mutex_);
        while (!woken_.wait_for(lock, kCyclePause, [this] { return stop_; }))
            detail::pauseCount.store(clockPauses(), std::memory_order_relaxed);
    }

    std::mutex mutex_;
    std::condition_variable woken_;
    bool stop_ = false;
    pid_t owner_ = 0;
    std::unique_ptr<std::thread> thread_;
};

// Runs the self-test once and then starts the cycling thread; a failure
// leaves both to the next use.
struct FirstUse {
    std::atomic<bool> done{false};
    std::mutex mutex;
    Cycler cycler;
};

FirstUse& firstUse() {
    static FirstUse record;
    return record;
}

void ensureTested() {
    FirstUse& record = firstUse();
    if (record.done.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> lock(record.mutex);
    if (record.done.load(std::memory_order_relaxed))
        return;
    if (!selfTest())
        throw std::runtime_error("rng error");
    record.cycler.start();
    record.done.store(true, std::memory_order_release);
}

using detail::composeReal;

// Seeds the calling thread's stream at its first draw, after the self-test.
[[gnu::noinline]] Stream& seedThreadStream() {
    ensureTested();
    seed(detail::drawingStream, deviceSeed(), pausesPassed());
    return detail::drawingStream;
}

inline Stream& drawingStream() {
    Stream& s = detail::drawingStream;
    return s.seeded ? s : seedThreadStream();
}

// The next output of a stream already moved to the time.
inline uint32_t nextWord(Stream& s) {
    if (s.index >= kStateWords)
        regenerate(s);
    return s.tempered[s.index++];
}

// Uniform in [0, range) by down-scaling and rejection: the scale is the
// whole number of 2^32's draws that each value takes, so that a power of two
// takes every draw and any other range rejects (2^32 mod range) of them.
// The division by the scale is a multiplication by its reciprocal, exact for
// every 32-bit draw (0 for the scale 1, which divides nothing).
inline uint32_t below(Stream& s, uint32_t range) {
    if (range != s.lastRange) {
        s.lastRange = range;
        const auto scale = static_cast<uint32_t>((uint64_t(1) << 32) / range);
        s.lastReciprocal = scale == 1 ? 0 : UINT64_MAX / scale + 1;
    }
    const uint64_t reciprocal = s.lastReciprocal;
    uint32_t q;
    do {
        const uint32_t x = nextWord(s);
        q = reciprocal ? static_cast<uint32_t>((static_cast<unsigned __int128>(reciprocal) * x) >> 64) : x;
    } while (q >= range);
    return q;
}

// The calling thread's stream, moved to the time of this draw.
inline Stream& streamNow() {
    Stream& s = drawingStream();
    const int64_t pauses = pausesPassed();
    if (pauses != s.movedTo)
        moveOn(s, pauses);
    return s;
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

rng_data_t_* create(uint32_t seed) {
    auto* g = new rng_data_t_;
    try {
        seedWords(g->state, seed != 0 ? seed : deviceSeed());
    } catch (...) {
        delete g;
        throw;
    }
    g->index = kStateWords;
    return g;
}

void destroy(rng_data_t_* generator) { delete generator; }

uint32_t nextUInt32(rng_data_t_* generator) {
    std::lock_guard<std::mutex> lock(generator->mutex);
    return drawLocked(generator);
}

int32_t uniformInt(rng_data_t_* generator, int32_t a, int32_t b) {
    if (a >= b)
        return b;
    uint32_t range = static_cast<uint32_t>(b) - static_cast<uint32_t>(a) + 1u;
    std::lock_guard<std::mutex> lock(generator->mutex);
    if (range == 0)  // all 2^32 values: every raw output is already uniform
        return static_cast<int32_t>(drawLocked(generator));
    // As the streams reduce: a power of two takes every draw.
    const auto scale = static_cast<uint32_t>((uint64_t(1) << 32) / range);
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
        x1 = drawLocked(generator);
        x2 = drawLocked(generator);
    }
    return composeReal(x1, x2);
}

void seed(Stream& stream, uint32_t seed, int64_t pauses) {
    seedWords(stream.state, seed);
    stream.index = kStateWords;
    stream.seeded = true;
    stream.movedTo = pauses;
    stream.lastRange = 0;
    stream.lastReciprocal = 0;
}

uint32_t draw(Stream& stream, int64_t pauses) {
    if (pauses != stream.movedTo)
        moveOn(stream, pauses);
    return nextWord(stream);
}

int64_t pausesPassed() { return detail::pauseCount.load(std::memory_order_relaxed); }

Stream& threadStream() { return drawingStream(); }

// The draws' own path, a stream with its tempered words, against the
// published outputs of the seed 5489.
bool selfTest() {
    for (int round = 0; round < 10; ++round) {
        uint32_t first = deviceSeed(), second = deviceSeed(), third = deviceSeed();
        if (first == second && second == third)
            return false;
    }
    auto reference = std::make_unique<Stream>();
    seed(*reference, 5489u, 0);
    for (uint32_t expected : kReference) {
        if (draw(*reference, 0) != expected)
            return false;
    }
    return true;
}

void init() { ensureTested(); }

int32_t randomInt(int32_t a, int32_t b) {
    if (a > b)
        throw std::invalid_argument("rng arg: b < a");
    if (a == b)
        return b;
    const uint32_t range = static_cast<uint32_t>(b) - static_cast<uint32_t>(a) + 1u;
    Stream& s = streamNow();
    if (range == 0)  // all 2^32 values: every raw output is already uniform
        return static_cast<int32_t>(nextWord(s));
    return static_cast<int32_t>(static_cast<uint32_t>(a) + below(s, range));
}

int64_t detail::spanAfterRefill(int64_t a, int64_t b) {
    if (a > b)
        throw std::invalid_argument("rng arg: b < a");
    if (static_cast<uint64_t>(b) - static_cast<uint64_t>(a) > UINT32_MAX)
        throw std::invalid_argument("rng arg: range");
    if (a == b)
        return b;
    const auto range = static_cast<uint32_t>(static_cast<uint64_t>(b) - static_cast<uint64_t>(a) + 1u);
    Stream& s = streamNow();
    return a + (range == 0 ? nextWord(s) : below(s, range));
}

namespace detail {

// Constant-initialised and never destroyed, so that a draw made while the
// process ends still reads it.
constinit std::atomic<int64_t> pauseCount{0};
constinit thread_local Stream drawingStream{};

double realAfterRefill() {
    // Both halves at the same time: consecutive outputs of the stream.
    Stream& s = streamNow();
    const uint32_t x1 = nextWord(s);
    const uint32_t x2 = nextWord(s);
    return composeReal(x1, x2);
}

}  // namespace detail

uint64_t random64() {
    const auto h = static_cast<uint64_t>(randomInt(0, 16777215));
    const auto m = static_cast<uint64_t>(randomInt(0, 16777215));
    const auto l = static_cast<uint64_t>(randomInt(0, 65535));
    return (h << 40) + (m << 16) + l;
}

}  // namespace rng
