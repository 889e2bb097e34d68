#include "lua/world/lua_instance.h"

#include <stdexcept>

#include "lua/world/script_reader.h"

namespace {

// What a frame counts for in the collector's reckoning: 8 KB of allocation.
// A step of size 0 would run a collection at every frame (a minor one in the
// generational mode the worlds run in), however little the frame made;
// counting the frame as allocation lets the collection come when the
// script's garbage calls for it, and frames that allocate nothing still
// bring one in time.
constexpr int kFrameStepKilobytes = 8;

}  // namespace

LuaInstance::LuaInstance(unsigned mask, std::shared_ptr<base::ScriptSource> source)
    : _context(luaUnit::LuaContext::create(true, mask)) {
    if (!source)
        throw std::invalid_argument("script world without a script source");
    _context->moduleLoader = [source = std::move(source)](const std::string& path, const std::string&,
                                                          std::string* text) {
        return luaUnit::readWorldScript(*source, path, text);
    };
    _soundPlayer = _context->findClassAs<luaUnit::SoundPlayerBinding>(luaUnit::kSoundPlayerClassName);
    _appEvents = _context->findClassAs<luaUnit::AppEventsBinding>(luaUnit::kAppEventsClassName);
}

void LuaInstance::update() {
    if (_soundPlayer)
        _soundPlayer->update();
    if (_appEvents)
        _appEvents->onUpdate();
    lua_gc(_context->state(), LUA_GCSTEP, kFrameStepKilobytes);
}

void LuaInstance::onMinimize() {
    if (_appEvents)
        _appEvents->onMinimize();
}

void LuaInstance::onRestore() {
    if (_appEvents)
        _appEvents->onRestore();
}

void LuaInstance::onResize(int width, int height) {
    if (_appEvents)
        _appEvents->onResize(width, height);
}

void LuaInstance::onMove(int x, int y) {
    if (_appEvents)
        _appEvents->onMove(x, y);
}
