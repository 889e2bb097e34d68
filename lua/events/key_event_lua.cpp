/*
 * Binds key events, modifier masks and the key functions into a world's oxy table. The getters of
 * a key event all reach the SDL event through keyData, which throws when there is none, and copy a
 * single field out of it. Its modifier bits go to Lua as a separate small object whose methods
 * test them with hasBits. Codes coming from Lua pass through code32 before they reach the key
 * devices.
 */
#include "lua/events/key_event_lua.h"

#include <SDL2/SDL_events.h>

#include <cstring>
#include <stdexcept>

#include "engine/platform/key_codes.h"
#include "engine/core/key_devices.h"
#include "engine/platform/key_event.h"
#include "engine/scene/event.h"
#include "lua/kit/lua_kit.h"
#include "lua/world/bind_module.h"

namespace lua::events {
namespace {

// SDL2's modifier bits.
constexpr uint16_t kLShift = 0x0001, kRShift = 0x0002, kLCtrl = 0x0040, kRCtrl = 0x0080, kLAlt = 0x0100,
                   kRAlt = 0x0200, kLGui = 0x0400, kRGui = 0x0800, kNum = 0x1000, kCaps = 0x2000, kMode = 0x4000;

// The reference points into data that belongs to the event, so callers take what they need at once
// and never keep it.
const SDL_KeyboardEvent& keyData(const engine::platform::KeyEvent* event) {
    if (!event->data)
        throw std::runtime_error("key event without its SDL event");
    return *event->data;
}

// The cabinet devices send codes from 1513 up in the scan-code field, beyond
// the range of SDL's enumeration: read as the plain integer it holds.
int scanCodeOf(const SDL_KeyboardEvent& key) {
    // The copy below moves sizeof(int) bytes; were the enumeration narrower or wider, it would
    // read past the field or miss part of it, so the build stops instead.
    static_assert(sizeof(key.keysym.scancode) == sizeof(int));
    int code = 0;
    std::memcpy(&code, &key.keysym.scancode, sizeof code);
    return code;
}

// Keeps the low 32 bits, so a code may be written signed or unsigned: 4294967295 and -1 both
// arrive as -1. A value that is no integer raises a Lua error.
int32_t code32(lua_State* L, int index) { return static_cast<int32_t>(static_cast<uint32_t>(luaL_checkinteger(L, index))); }

// Goes through the public static member, so Lua and C++ callers get the same answer for a code.
int keyIsPressedLua(lua_State* L) {
    lua_pushboolean(L, KeyEventClass::keyIsPressed(code32(L, 1)));
    return 1;
}

int keyLampOnLua(lua_State* L) {
    const int32_t code = code32(L, 1);
    // Left out or nil means 0. Only the low 16 bits of a given rate are kept: 65537 arrives as 1.
    const uint16_t rate = lua_isnoneornil(L, 2) ? 0 : static_cast<uint16_t>(luaL_checkinteger(L, 2));
    // Left out or nil means all 32 bits set, the same mask that -1 gives.
    const uint32_t mask = lua_isnoneornil(L, 3) ? 0xFFFFFFFFu : static_cast<uint32_t>(luaL_checkinteger(L, 3));
    engine::key_devices::keyLampOn(code, rate, mask);
    return 0;
}

// True when at least one of the bits is set, which is how the two-sided tests work. With mod
// 0x0002, isShift tests against 0x0003 and is true, while isLShift tests against 0x0001 and is
// false.
template <uint16_t Bits>
bool hasBits(const SdlKeyMod& m) {
    return (m.mod & Bits) != 0;
}

}  // namespace

bool KeyEventClass::keyIsPressed(int code) { return engine::key_devices::keyIsPressed(code); }

void KeyEventClass::init() {
    using namespace engine;
    using engine::platform::KeyEvent;
    LuaIntf::LuaRef oxy = luaUnit::bindModule(LuaIntf::LuaRef::globals(state), "oxy");
    // Nothing is ever registered in it; kept for scripts that look it up.
    if (oxy.rawget("KeyEventType").isNilOrEmpty())
        oxy.rawsetRef("KeyEventType", LuaIntf::LuaRef::createTable(state));

    // KeyEvent registers its own getType, which hides the one of Event: for a key event Lua reads
    // SDL's event type, such as 768 (0x300) for SDL_KEYDOWN, not the engine's type.
    LuaIntf::LuaBinding(state)
        .beginModule("oxy")
        .beginClass<SdlKeyMod>("KeyMod")
        .addFunction("isNone", [](const SdlKeyMod* m) { return m->mod == 0; })
        .addFunction("isLShift", [](const SdlKeyMod* m) { return hasBits<kLShift>(*m); })
        .addFunction("isRShift", [](const SdlKeyMod* m) { return hasBits<kRShift>(*m); })
        .addFunction("isShift", [](const SdlKeyMod* m) { return hasBits<kLShift | kRShift>(*m); })
        .addFunction("isLCtrl", [](const SdlKeyMod* m) { return hasBits<kLCtrl>(*m); })
        .addFunction("isRCtrl", [](const SdlKeyMod* m) { return hasBits<kRCtrl>(*m); })
        .addFunction("isCtrl", [](const SdlKeyMod* m) { return hasBits<kLCtrl | kRCtrl>(*m); })
        .addFunction("isLAlt", [](const SdlKeyMod* m) { return hasBits<kLAlt>(*m); })
        .addFunction("isRAlt", [](const SdlKeyMod* m) { return hasBits<kRAlt>(*m); })
        .addFunction("isAlt", [](const SdlKeyMod* m) { return hasBits<kLAlt | kRAlt>(*m); })
        .addFunction("isLGui", [](const SdlKeyMod* m) { return hasBits<kLGui>(*m); })
        .addFunction("isRGui", [](const SdlKeyMod* m) { return hasBits<kRGui>(*m); })
        .addFunction("isGui", [](const SdlKeyMod* m) { return hasBits<kLGui | kRGui>(*m); })
        .addFunction("isNum", [](const SdlKeyMod* m) { return hasBits<kNum>(*m); })
        .addFunction("isCaps", [](const SdlKeyMod* m) { return hasBits<kCaps>(*m); })
        .addFunction("isMode", [](const SdlKeyMod* m) { return hasBits<kMode>(*m); })
        .endClass()
        .beginExtendClass<KeyEvent, Event>("KeyEvent")
        .addFunction("getType", [](const KeyEvent* e) { return static_cast<lua_Integer>(keyData(e).type); })
        .addFunction("getState", [](const KeyEvent* e) { return static_cast<int>(keyData(e).state); })
        .addFunction("getRepeat", [](const KeyEvent* e) { return static_cast<int>(keyData(e).repeat); })
        .addFunction("getScanCode", [](const KeyEvent* e) { return scanCodeOf(keyData(e)); })
        .addFunction("getSym", [](const KeyEvent* e) { return static_cast<lua_Integer>(keyData(e).keysym.sym); })
        .addFunction("getMod", [](const KeyEvent* e) { return SdlKeyMod{static_cast<uint16_t>(keyData(e).keysym.mod)}; })
        .endClass()
        .endModule();

    oxy.rawsetFunction("keyIsPressed", [](lua_State* L) -> int { return keyIsPressedLua(L); });
    oxy.rawsetFunction("keyLampOn", [](lua_State* L) -> int { return keyLampOnLua(L); });

    // A plain table: scripts may read and change it like any table.
    lua_State* L = state;
    // The count only reserves room for the named entries up front.
    lua_createtable(L, 0, static_cast<int>(engine::platform::kKeyCodeCount));
    for (std::size_t i = 0; i < engine::platform::kKeyCodeCount; ++i) {
        lua_pushinteger(L, engine::platform::kKeyCodeNames[i].code);
        // Takes the code off the stack again, so the table is back on top for the next round. A
        // name listed twice would keep its later code.
        lua_setfield(L, -2, engine::platform::kKeyCodeNames[i].name);
    }
    // Takes the finished table off the stack, which leaves the stack as it was before
    // lua_createtable.
    oxy.rawsetRef("KeyScanCode", LuaIntf::LuaRef::popFromStack(L));
}

}  // namespace lua::events
