#pragma once
// What the sram tests add for the kiosk credit: kiosk_test in the main world,
// a cabinet in mode 3 (a board object on the process's memory) whose kiosk
// credit queues on a fake kiosk service that scripts read and answer.
//   use()                     -- board connected, the next kiosk call makes a kiosk credit on the fake service
//   count()                   -- queries queued so far
//   sent()                    -- the last query's parameter map {check, from, inCredit, outCredit, x_k1, x_k2, x_sn, data}
//   answer(result [, fields]) -- answers the last query echoing it, with fields replacing or (false) removing keys
//   fail()                    -- ends the last query's exchange without a result
//   release()                 -- the host's release: the kiosk credit is dropped
#include "lua/world/lua_class_registry.h"

namespace sram_test {

void registerKioskTestKit(luaUnit::LuaClassRegistry& registry);

// No board, no kiosk credit, the running terminal's kiosk services.
void resetKiosk();

}  // namespace sram_test
