/*
 * Maps an event kind number to a short English name through a table indexed by the kind. The table
 * is a compile-time constant, so lookups need no set-up and share no changing state.
 */
#include "lua/sram/event_kind_names.h"

#include <array>
#include <cstddef>

namespace lua::sram {

namespace {

// The lambda runs during compilation, so a name placed at or beyond kEventKindPlaces stops the
// build; the highest kind here, 65, needs at least 66 places.
constexpr std::array<const char*, kEventKindPlaces> kNames = [] {
    std::array<const char*, kEventKindPlaces> names{};
    names[1] = "key credit out";
    names[2] = "key credit in";
    names[4] = "hopper credit out";
    names[5] = "coin A credit in";
    names[6] = "coin B credit in";
    names[7] = "computer credit in";
    names[8] = "jackpot credit in";
    names[9] = "computer credit out";
    names[11] = "bonus credit in";
    names[12] = "bonus credit out";
    names[13] = "bonus credit out beyond the bonus";
    names[14] = "power up, door open";
    names[15] = "admin meters cleared";
    names[17] = "board password 0 changed";
    names[18] = "board password 1 changed";
    names[19] = "board password 2 changed";
    names[20] = "board password 0 accepted";
    names[21] = "board password 1 accepted";
    names[22] = "board password 2 accepted";
    names[23] = "new game area";
    names[24] = "power up";
    names[34] = "coin C credit in";
    names[35] = "coin D credit in";
    names[36] = "bill 0 credit in";
    names[37] = "bill 1 credit in";
    names[38] = "bill 2 credit in";
    names[39] = "bill 3 credit in";
    names[40] = "bill 4 credit in";
    names[41] = "bill 5 credit in";
    names[42] = "bill 6 credit in";
    names[43] = "bill 7 credit in";
    names[44] = "bill 8 credit in";
    names[46] = "ticket credit in";
    names[47] = "ticket credit out";
    names[64] = "insurance credit in";
    names[65] = "identity changed";
    return names;
}();

}  // namespace

// The range test uses the full 64-bit value before the cast, so -1 or kEventKindPlaces itself
// gives an empty string and never reaches the table. Names are string literals: callers may keep
// the pointer and must not free it.
const char* eventKindName(int64_t kind) {
    return kind >= 0 && kind < kEventKindPlaces ? kNames[static_cast<std::size_t>(kind)] : "";
}

}  // namespace lua::sram
