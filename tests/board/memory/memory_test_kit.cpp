/*
 * Recomputes the Adler-32 of a region's present bytes and puts it at the region's sum position.
 */
#include "memory_test_kit.h"

#include "board/memory/adler32_from_zero.h"

namespace memory_test {

void resum(board::XMemory& m, const board::layout::Region& region) {
    board::layout::put<uint32_t>(m.image(), region.sum(),
                                 board::adler32FromZero({m.image() + region.offset, region.size}));
}

}  // namespace memory_test
