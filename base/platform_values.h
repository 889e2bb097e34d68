#pragma once
// The platform values of the build: its name, its code and the variant
// number of the `ver_type` parameter, filled together on the first call of
// any accessor (main thread, during start-up) and never changed afterwards.
#include <string>

namespace base {

int getPlatformSystem();
const std::string& getPlatformSystemName();
int getPlatformSystemType();

}  // namespace base
