#pragma once
// What the sram tests add to their main worlds: memory_test, the places of
// the accounting memory that sram cannot reach itself (the image's bytes,
// events and error states of other writers, the memory's error) and the
// engine's copy of the touch calibration; and a first start of the
// process's memory, made before each script.
#include "lua/world/lua_class_registry.h"

namespace sram_test {

// memory_test in the main world:
//   poke(region, offset, bytes, value)  -- region "settings", "credit", "log" or "game";
//   peek(region, offset, bytes)         -- 1, 2 or 4 bytes, little-endian, under a committing hold
//   stage(region, offset, bytes, value) -- poke's change under a plain hold: the next commit saves it
//   memoryError()                       -- the memory error's code and text
//   logEvent(kind, value), setErrorState(code, value), setMemoryError(code)
//   engineCalibration()                 -- {swapped, x_min, x_max, y_min, y_max, enabled}
//   timeFactor()                        -- the engine's time factor
//   checksumsMatch()                    -- every region's stored Adler-32 is its own
//   useImageFile()                      -- the memory keeps its image in a file of a test folder
//   breakImageFile(), repairImageFile() -- take that folder away, give it back
void registerSramTestKit(luaUnit::LuaClassRegistry& registry);

// The process's memory as at a first start: a blank image checked and
// accepted, no memory error; no touch calibration in the engine, time factor 1.
void freshMemory();

}  // namespace sram_test
