#pragma once
// What the x_board tests add to their main worlds: board_test, a simulated
// game board for the global board to run against, and the moments of the
// board thread a script needs to catch; and a clean start before each script
// (no global board, the process's memory as at a first start).
#include "lua/world/lua_class_registry.h"

namespace board_test {

// board_test in the main world:
//   simulate()                 -- the next x_board.init runs against a new simulated board
//   release()                  -- the host's release: the global board stops and is dropped
//   waitReady(), waitError(code), turns(n)  -- wait for the board thread (false when it never came)
//   setAttached(b), setSilent(b), setEchoSameSequence(b), setCorruptCrc(b), setExtraAnswer(b)
//   setPassword(slot, n), password(slot)    -- the board's slots 0 to 2
//   setSasCredit(n), deliverSas(bytes, wake)  -- wake: table of 1-based positions set to true
//   sasFromHost()              -- the bytes the board received, and their wake table
//   hold(), holdOnSas(bytes, wake), resume()  -- stop the board thread in its next tick
//                                 (holdOnSas: delivers the items and stops in the first
//                                 tick that finds them received), and go on;
//                                 the held thread keeps the memory lock, so a held script
//                                 touches neither the memory nor events()
//   events()                   -- the count of accounting events and the last one's kind
//   setInputWord(w), outputWord()  -- the board's 24 inputs; the outputs it was sent last
//   frame()                    -- the host's per-frame hook of the board
void registerBoardTestKit(luaUnit::LuaClassRegistry& registry);

// No global board, nothing held, the process's memory blank and accepted.
void cleanStart();

}  // namespace board_test
