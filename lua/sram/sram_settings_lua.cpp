// The settings properties of sram and its identity text.
#include <stdexcept>
#include <string_view>

#include "board/memory/script_settings.h"
#include "engine/core/engine_time.h"
#include "lua/sram/sram_hold.h"
#include "lua/sram/sram_lua.h"

namespace lua::sram {

namespace {

// The properties in the image, in the order of the memory's script settings.
// Only the meter unit and the screen flip have a meaning here; the others are
// the service scripts' own.
constexpr const char* kSettingNames[] = {
    "setting1", "setting2",  "setting3",  "setting4",  "setting5",  "meterUnit", "setting7",  "setting8",
    "setting9", "setting10", "setting11", "setting12", "setting13", "setting14", "setting15", "screenFlip",
};
static_assert(std::size(kSettingNames) == std::size(board::kScriptSettings));

// Setting 14 is kept in units of 10000.
constexpr size_t kScaledSetting = 13;
constexpr lua_Integer kScale = 10000;

// The engine's fast mode: time factor -1.
constexpr int32_t kFastFactor = -1;

void bindImageSettings(LuaIntf::Module& sram) {
    for (size_t i = 0; i < std::size(kSettingNames); ++i) {
        const board::SettingField field = board::kScriptSettings[i];
        const lua_Integer scale = i == kScaledSetting ? kScale : 1;
        sram.addProperty(
            kSettingNames[i],
            [field, scale] {
                return scale * lua_Integer(underLock(false, [&field](board::XMemory& m) { return m.setting(field); }));
            },
            // The field keeps the low bits that fit it, as a register would.
            [field](lua_Integer value) {
                underLock(true, [&](board::XMemory& m) { m.setSetting(field, static_cast<uint32_t>(value)); });
            });
    }
}

void setIdentity(std::string_view text) {
    if (!underLock(true, [text](board::XMemory& m) { return m.setIdentityText(text); }))
        throw std::invalid_argument("identity text over 18 bytes");
}

// The text, or no value while it is empty.
int getIdentity(lua_State* L) {
    const std::string text = underLock(false, [](board::XMemory& m) { return m.getIdentityText(); });
    if (text.empty())
        return 0;
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

}  // namespace

void bindSettings(LuaIntf::Module& sram) {
    bindImageSettings(sram);
    sram.addProperty(
            "fastMode", [] { return engine::getTimeFactor() == kFastFactor; },
            [](bool on) { engine::setTimeFactor(on ? kFastFactor : 1); })
        .addFunction("setIdentity", &setIdentity)
        .addFunction("getIdentity", &getIdentity);
}

}  // namespace lua::sram
