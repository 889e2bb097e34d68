/*
 * Reads and writes settings in a Lua state and turns Lua values into C++ ones. Most typed getters
 * go through read(), which pushes the value at a path, hands it to the getter's converter and
 * gives an empty result on failure, which the getter replaces with its default. The setters go
 * through setValue(), which puts the stack back to its height after the assignment. The location
 * and URL lists are built from numbered parameters on first use and kept in the state until
 * runChunk() succeeds.
 */
#include "base/vek_params.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include "base/key_settings.h"
#include "base/params_path.h"
#include "base/vek_params_state.h"
#include "engine/core/log.h"

namespace base {

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// A function-local static is made at the first call, so it is ready whatever the order in which
// other static objects are made. Callers hold mutex().
std::shared_ptr<VekParams>& currentStore() {
    static std::shared_ptr<VekParams> store;
    return store;
}

// The value at a path, pushed for the lifetime of this object; the stack
// height is restored afterwards.
class ValueAtPath {
public:
    ValueAtPath(lua_State* L, std::string_view path, base::params::HiddenGlobal hidden = nullptr)
        : _state(L), _top(lua_gettop(L)) {
        _readable = base::params::pushPathValue(L, path, hidden, &_error);
        // When the path left nothing on the stack, a nil stands in for it, so that index -1 is
        // this object's own slot and not whatever lay there before.
        if (lua_gettop(L) == _top)
            lua_pushnil(L);
    }
    ~ValueAtPath() { lua_settop(_state, _top); }
    // A copy's destructor would cut the stack while the original still needs its value.
    ValueAtPath(const ValueAtPath&) = delete;
    ValueAtPath& operator=(const ValueAtPath&) = delete;

    bool readable() const { return _readable; }
    const std::string& error() const { return _error; }
    bool present() const { return !lua_isnil(_state, -1); }
    int type() const { return lua_type(_state, -1); }
    lua_State* state() const { return _state; }

private:
    lua_State* _state;
    int _top;
    bool _readable = false;
    std::string _error;
};

// A number with an integer value: integers and floats such as 3.0, but not
// 1.5, infinities or NaN. Floats outside the 64-bit range are not integers.
bool numberAsInteger(lua_State* L, int index, lua_Integer& out) {
    if (lua_type(L, index) != LUA_TNUMBER && lua_type(L, index) != LUA_TSTRING)
        return false;
    int isInteger = 0;
    // Lua applies its own number rules to a text: "12" and "3.0" give 12 and 3, while "abc" and
    // "1.5" leave isInteger at 0.
    out = lua_tointegerx(L, index, &isInteger);
    return isInteger != 0;
}

// True when the number on the stack is zero; false in `valid` when it has no integer value.
bool numberIsZero(lua_State* L, int index, bool& valid) {
    if (lua_isinteger(L, index)) {
        valid = true;
        return lua_tointeger(L, index) == 0;
    }
    const lua_Number n = lua_tonumber(L, index);
    // Tested with trunc and not by conversion to lua_Integer, so a float beyond the 64-bit range,
    // such as 1e300, still counts as an integer value. 0.5, infinities and NaN do not.
    valid = std::isfinite(n) && std::trunc(n) == n;
    return n == 0;
}

// Narrows to float without the undefined behaviour of an out-of-range cast.
float narrowToFloat(lua_Number n) {
    constexpr lua_Number kMax = std::numeric_limits<float>::max();
    // 1e39 is above the largest float (about 3.4e38) and becomes infinity. NaN fails both
    // comparisons and reaches the cast, which keeps it NaN.
    if (n > kMax)
        return std::numeric_limits<float>::infinity();
    if (n < -kMax)
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(n);
}

// The step through uint32_t keeps the value modulo 2^32: 4294967295 becomes -1 and 4294967296
// becomes 0.
int32_t low32(lua_Integer value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

}  // namespace

VekParams::VekParams(ParamsSettings settings) : _settings(std::move(settings)) {
    Lock lock(mutex());
    _state = std::make_unique<State>();
}

VekParams::~VekParams() {
    Lock lock(mutex());
    // Members are destroyed after this body, when the lock is already gone, so the state is
    // dropped here while the mutex is still held.
    _state.reset();
}

std::recursive_mutex& VekParams::mutex() {
    static std::recursive_mutex m;
    return m;
}

std::shared_ptr<VekParams> VekParams::current() {
    Lock lock(mutex());
    return currentStore();
}

void VekParams::setCurrent(std::shared_ptr<VekParams> store) {
    // Declared before the lock and so destroyed after it: if this was the last reference, the old
    // store is torn down once this function has let go of the mutex, with the new store already in
    // place.
    std::shared_ptr<VekParams> previous;
    Lock lock(mutex());
    previous = std::exchange(currentStore(), std::move(store));
}

void VekParams::setWindowMode(bool fullScreen, bool borderless) {
    Lock lock(mutex());
    _fullScreen = fullScreen;
    _borderless = borderless;
}

bool VekParams::isFullScreen() const {
    Lock lock(mutex());
    return _fullScreen;
}

bool VekParams::isBorderless() const {
    Lock lock(mutex());
    return _borderless;
}

void VekParams::warnOnce(std::string_view path, Access access, const std::string& problem) {
    // The path alone is the key: after one warning, a different problem at the same path, met by
    // another getter, stays silent. The caller holds the mutex.
    if (!_state->warnedPaths.emplace(path).second)
        return;
    // The names of hidden parameters never reach the log.
    if (access == Access::Hidden)
        engine::log::warning("a hidden parameter %s; its default is used", problem.c_str());
    else
        engine::log::warning("parameter '%s' %s; its default is used", std::string(path).c_str(), problem.c_str());
}

template <class T, class Convert>
std::optional<T> VekParams::read(std::string_view path, Access access, const char* problem, Convert convert) {
    Lock lock(mutex());
    ValueAtPath value(_state->lua.get(), path);
    // Asked before present(), because an unreadable path can also end as nil and would then pass
    // for an absent value without a warning.
    if (!value.readable()) {
        warnOnce(path, access, "can't be read (" + value.error() + ")");
        return std::nullopt;
    }
    // An absent value is ordinary, so nothing is logged. Converters therefore never see nil, which
    // getBoolOpt relies on: lua_toboolean would turn it into a present false.
    if (!value.present())
        return std::nullopt;
    std::optional<T> converted = convert(value.state(), value.type());
    if (!converted)
        warnOnce(path, access, problem);
    return converted;
}

// Writes no warning, so the loops that build the numbered lists can probe one entry past the end
// quietly.
bool VekParams::has(std::string_view path) {
    Lock lock(mutex());
    ValueAtPath value(_state->lua.get(), path);
    return value.present();
}

ParamsSettings VekParams::settings() {
    Lock lock(mutex());
    // The key settings are applied to a copy, so _settings keeps what the store was made with and
    // each call starts from it again.
    ParamsSettings settings = _settings;
    applyKeySettings(*this, settings);
    return settings;
}

// Tells the stored type, not what a getter could make of it: the text "12" is ParamText, although
// getInt reads it as 12.
ParamKind VekParams::getType(std::string_view path) {
    Lock lock(mutex());
    ValueAtPath value(_state->lua.get(), path);
    switch (value.type()) {
    case LUA_TSTRING: return ParamText;
    case LUA_TBOOLEAN: return ParamBool;
    case LUA_TNUMBER: return ParamNumber;
    default: return ParamOther;
    }
}

int32_t VekParams::getInt(std::string_view path, int32_t defaultValue) {
    return intAt(path, defaultValue, Access::Named);
}

int32_t VekParams::intAt(std::string_view path, int32_t defaultValue, Access access) {
    return read<int32_t>(path, access, "is not an integer", [](lua_State* L, int) -> std::optional<int32_t> {
        lua_Integer n = 0;
        if (!numberAsInteger(L, -1, n))
            return std::nullopt;
        return low32(n);
    }).value_or(defaultValue);
}

std::optional<VekParams::ScriptValue> VekParams::scriptValue(std::string_view path) {
    Lock lock(mutex());
    // Does not use read(), so nothing is logged here: a refused key setting and an absent value
    // look the same to the caller.
    ValueAtPath value(_state->lua.get(), path, &isKeySetting);
    lua_State* L = value.state();
    switch (value.type()) {
    case LUA_TSTRING: {
        size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        // Copied with its length, which keeps zero bytes inside, and before `value` cuts the
        // stack, after which Lua may free the text.
        return ScriptValue(std::in_place_type<std::string>, text, length);
    }
    case LUA_TBOOLEAN: return ScriptValue(lua_toboolean(L, -1) != 0);
    case LUA_TNUMBER: return ScriptValue(narrowToFloat(lua_tonumber(L, -1)));
    default: return std::nullopt;
    }
}

bool VekParams::getBoolOpt(std::string_view path, bool& result) {
    const std::optional<bool> value = read<bool>(
        path, Access::Named, "is a number without an integer value", [](lua_State* L, int type) -> std::optional<bool> {
            // Only a real number takes the number rule: 0 and 0.0 give false, -2 gives true, 0.5
            // gives nothing and a warning. A table or a text goes by Lua truth and is true.
            if (type != LUA_TNUMBER)
                return lua_toboolean(L, -1) != 0;
            bool valid = false;
            const bool zero = numberIsZero(L, -1, valid);
            if (!valid)
                return std::nullopt;
            return !zero;
        });
    if (!value)
        return false;
    result = *value;
    return true;
}

bool VekParams::getBool(std::string_view path, bool defaultValue) {
    bool result = defaultValue;
    // The returned flag can be ignored: `result` is written only on success, so otherwise it still
    // holds the default.
    getBoolOpt(path, result);
    return result;
}

float VekParams::getFloat(std::string_view path, float defaultValue) {
    return read<float>(path, Access::Named, "is not a number", [](lua_State* L, int type) -> std::optional<float> {
        if (type != LUA_TNUMBER && type != LUA_TSTRING)
            return std::nullopt;
        int isNumber = 0;
        const lua_Number n = lua_tonumberx(L, -1, &isNumber);
        if (!isNumber)
            return std::nullopt;
        // A number too large for a float is not a failure: it reads as infinity, not as the
        // default.
        return narrowToFloat(n);
    }).value_or(defaultValue);
}

std::string VekParams::getString(std::string_view path, const std::string& defaultValue) {
    return stringAt(path, defaultValue, Access::Named);
}

std::string VekParams::stringAt(std::string_view path, const std::string& defaultValue, Access access) {
    return read<std::string>(path, access, "is not a text", [](lua_State* L, int type) -> std::optional<std::string> {
        if (type != LUA_TSTRING && type != LUA_TNUMBER)
            return std::nullopt;
        // The value is a copy on the stack, so converting a number in place is harmless.
        size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        return std::string(text, length);
    }).value_or(defaultValue);
}

// `pushValue` must push exactly one value on the store's own Lua state, since index -1 is what
// gets assigned. The location and URL lists already built are left as they are.
bool VekParams::setValue(std::string_view path, Access access, const std::function<void()>& pushValue) {
    Lock lock(mutex());
    lua_State* L = _state->lua.get();
    const int top = lua_gettop(L);
    // Lua's push functions do not check for room themselves, so it is secured before pushValue
    // runs.
    if (!lua_checkstack(L, 2)) {
        engine::log::error("can't set a parameter: stack overflow");
        return false;
    }
    pushValue();
    std::string error;
    const bool done = base::params::assignPathValue(L, path, -1, &error);
    lua_settop(L, top);
    if (!done) {
        if (access == Access::Hidden)
            engine::log::error("can't set a hidden parameter: " + error);
        else
            engine::log::error("can't set parameter '" + std::string(path) + "': " + error);
    }
    return done;
}

// The lock is taken here as well as in setValue because the state pointer is read first; the
// recursive mutex allows both.
bool VekParams::setString(std::string_view path, std::string_view value) {
    Lock lock(mutex());
    lua_State* L = _state->lua.get();
    return setValue(path, Access::Named, [&] { lua_pushlstring(L, value.data(), value.size()); });
}

bool VekParams::setBool(std::string_view path, bool value) {
    Lock lock(mutex());
    lua_State* L = _state->lua.get();
    return setValue(path, Access::Named, [&] { lua_pushboolean(L, value); });
}

bool VekParams::setFloat(std::string_view path, float value) {
    Lock lock(mutex());
    lua_State* L = _state->lua.get();
    return setValue(path, Access::Named, [&] { lua_pushnumber(L, value); });
}

bool VekParams::runChunk(std::string_view text, std::string* error) {
    Lock lock(mutex());
    try {
        _state->lua.runText(text, "=chunk");
    } catch (const std::exception& e) {
        if (error)
            *error = e.what();
        return false;
    }
    // An empty list is what getHiddenLocation and getServerUrlTemplate take to mean "not built
    // yet".
    _state->locations.clear();
    _state->urlTemplates.clear();
    return true;
}

const std::string& VekParams::getArgs() const {
    Lock lock(mutex());
    return _state->args;
}

bool VekParams::isLoading() const {
    Lock lock(mutex());
    return _state->loading;
}

std::string VekParams::getMainScript() const {
    Lock lock(mutex());
    return _mainScript;
}

std::string VekParams::hiddenName(const std::string& base, unsigned index) const {
    return index == 0 ? base : base + "_" + std::to_string(index);
}

std::string VekParams::getHiddenString(unsigned index) {
    Lock lock(mutex());
    return stringAt(hiddenName(_settings.hiddenTextName, index), std::string(), Access::Hidden);
}

std::string VekParams::getHiddenLocation(bool withSlash, bool* isLocal, unsigned index) {
    Lock lock(mutex());
    if (!_run && _state->locations.empty()) {
        // Built aside and kept only when complete, so that a bad entry does not
        // leave a list that silently ends early.
        std::vector<BaseLocation> locations;
        for (unsigned i = 0;; ++i) {
            const std::string name = hiddenName(_settings.locationName, i);
            // Entry 0 is read even when absent, so the default location fills it. Later entries
            // end at the first gap: with N and N_2 set but no N_1, the list holds N alone.
            if (i > 0 && !has(name))
                break;
            std::string location = stringAt(name, _settings.defaultLocation, Access::Hidden);
            bool local = false;
            // An empty prefix is ruled out first, because every text starts with the empty text
            // and each location would count as local.
            if (!_settings.localPrefix.empty() && location.starts_with(_settings.localPrefix)) {
                location.erase(0, _settings.localPrefix.size());
                local = true;
            }
            // One slash at the end is dropped so that `withSlash` can add exactly one: "a/b/" is
            // kept as "a/b". A lone "/" becomes empty and throws below.
            if (!location.empty() && location.back() == '/')
                location.pop_back();
            if (location.empty())
                throw std::out_of_range("base location " + std::to_string(i) + " is empty");
            locations.push_back({std::move(location), local});
        }
        _state->locations = std::move(locations);
    }
    // A store made from another reads the run's list, never its own globals.
    const std::vector<BaseLocation>& list = _run ? _run->locations : _state->locations;
    if (index >= list.size())
        return std::string();
    const BaseLocation& entry = list[index];
    if (isLocal)
        *isLocal = entry.local;
    return withSlash ? entry.location + "/" : entry.location;
}

RunSettings VekParams::runSettings() {
    Lock lock(mutex());
    if (_run)
        return *_run;
    // Called only to fill _state->locations before it is copied. It throws when a base location is
    // empty, and so does this method.
    getHiddenLocation(false, nullptr, 0);
    return RunSettings{_state->args, _state->locations};
}

std::shared_ptr<VekParams> VekParams::madeFromThis() {
    Lock lock(mutex());
    auto store = std::make_shared<VekParams>(_settings);
    // runSettings() passes on the record this store was itself made with, or else takes a snapshot
    // of its own, so a chain of stores keeps the first one's command line and locations. Window
    // mode and Lua globals are not carried over.
    store->_run = std::make_shared<const RunSettings>(runSettings());
    store->_state->args = store->_run->commandLine;
    store->_state->argsStored = true;
    return store;
}

std::string VekParams::getServerUrlTemplate(unsigned index) {
    Lock lock(mutex());
    // Read from this store's own globals even when it was made from another, unlike the locations.
    // Entry 0 is added even if its text is empty, so the list is not empty after the loop and is
    // not built again until runChunk clears it.
    if (_state->urlTemplates.empty()) {
        for (unsigned i = 0;; ++i) {
            const std::string name = hiddenName(_settings.urlTemplateName, i);
            if (i > 0 && !has(name))
                break;
            _state->urlTemplates.push_back(stringAt(name, std::string(), Access::Hidden));
        }
    }
    return index < _state->urlTemplates.size() ? _state->urlTemplates[index] : std::string();
}

bool VekParams::isLocalMode() {
    Lock lock(mutex());
    // Starts false because getHiddenLocation leaves it unwritten when the list has no entry 0.
    bool local = false;
    getHiddenLocation(true, &local, 0);
    return local;
}

}  // namespace base
