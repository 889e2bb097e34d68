#pragma once
// The engine time: one process-wide millisecond counter that the host's frame
// loop advances once per frame from the platform tick counter, scaled by the
// time factor. All animation time in the engine comes from it.
//
// The counter is kept as a 64-bit unsigned value in a relaxed atomic: worker
// threads read it, and a terminal runs for months, so it must neither tear nor
// overflow. getTimeMS gives its low 32 bits, which wrap every 49.7 days; code
// that subtracts two such readings in 32-bit arithmetic survives the wrap.
#include <cstdint>

namespace engine {

// The platform tick counter: ms since the platform started, wrapping at 2^32.
// May be called from any thread.
uint32_t getSystemTicksMS();

// Advances the engine time once from the platform tick counter.
void updateTimeMS();
// The same step with a given reading of the tick counter.
void advanceTimeMS(uint32_t platformTicks);

// The engine time in ms; constant between two updateTimeMS calls.
int32_t getTimeMS();
// The full engine time, for readers that must not see the 32-bit wrap.
int64_t getTimeMS64();

// 1 is real time, 0 freezes the engine time, other negative values run it
// backwards, and -1 is the fast mode: every frame advances it by
// 10 x delta + 12345 ms.
void setTimeFactor(int32_t factor);
int32_t getTimeFactor();

// Wall-clock ms since 1970-01-01 UTC, independent of the engine time.
int64_t getEpochTimeMS();

}  // namespace engine
