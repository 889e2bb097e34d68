#pragma once
// The sixteen settings that service scripts read and assign in the image,
// in the order of their properties (1 to 16). Property 14 is read as the
// stored value times 10000 by the script side.
#include "board/memory/x_memory.h"

namespace board {

inline constexpr SettingField kScriptSettings[16] = {
    {211, true, 0, 16},
    {213, true, 0, 16},
    {215, true, 0, 16},
    {layout::settings::kSetting4, true, 0, 16},
    {322, false, 0, 8},
    {layout::settings::kMeterUnit, false, 0, 3},
    {35, false, 0, 2},
    {41, false, 2, 1},
    {39, false, 6, 2},
    {33, false, 0, 8},
    {40, false, 1, 2},
    {40, false, 3, 1},
    {40, false, 4, 1},
    {173, true, 0, 16},
    {41, false, 3, 2},
    {layout::settings::kScreenFlip, false, 5, 2},
};

// Property 16, "screenFlip": the screen's orientation, 1 for turned upside down.
inline constexpr SettingField kScreenFlipSetting = kScriptSettings[15];

}  // namespace board
