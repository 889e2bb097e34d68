#include "engine/core/engine_time.h"

#include <SDL2/SDL_timer.h>

#include <atomic>
#include <chrono>

namespace engine {
namespace {

constexpr int32_t kFastModeFactor = -1;

std::atomic<int32_t> gTimeFactor{1};
std::atomic<uint32_t> gLastPlatformTicks{0};
std::atomic<uint64_t> gEngineTime{0};

}  // namespace

uint32_t getSystemTicksMS() { return SDL_GetTicks(); }

void updateTimeMS() { advanceTimeMS(getSystemTicksMS()); }

void advanceTimeMS(uint32_t platformTicks) {
    // Unsigned subtraction gives the true small delta across the counter's wrap.
    const uint32_t delta = platformTicks - gLastPlatformTicks.load(std::memory_order_relaxed);
    gLastPlatformTicks.store(platformTicks, std::memory_order_relaxed);

    const int32_t factor = gTimeFactor.load(std::memory_order_relaxed);
    // Unsigned 64-bit arithmetic: a negative advance is its two's complement,
    // and nothing here can overflow into undefined behaviour.
    uint64_t advance;
    if (factor == kFastModeFactor)
        advance = uint64_t(delta) * 10u + 12345u;
    else
        advance = uint64_t(int64_t(factor) * int64_t(delta));
    gEngineTime.fetch_add(advance, std::memory_order_relaxed);
}

int32_t getTimeMS() { return static_cast<int32_t>(static_cast<uint32_t>(gEngineTime.load(std::memory_order_relaxed))); }

int64_t getTimeMS64() { return static_cast<int64_t>(gEngineTime.load(std::memory_order_relaxed)); }

void setTimeFactor(int32_t factor) { gTimeFactor.store(factor, std::memory_order_relaxed); }

int32_t getTimeFactor() { return gTimeFactor.load(std::memory_order_relaxed); }

int64_t getEpochTimeMS() {
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    // duration_cast rounds toward zero.
    return std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count();
}

}  // namespace engine
