#pragma once
// LuaRef: a Lua value kept alive in the registry of its state (the state and
// a reference number). An empty reference has no state: that is how an
// absent argument differs from an explicit nil. A reference whose state has
// closed (see world_life.h) reads as empty and is dropped without touching
// the state. LuaTableRef: one field of a referenced table.
#include <lua.hpp>

#include <string>
#include <string_view>
#include <utility>

#include "lua/kit/lua_exception.h"
#include "lua/kit/traceback.h"
#include "lua/kit/world_life.h"

namespace LuaIntf {

// Conversion of one C++ type to and from the Lua stack; specialised in
// "lua/kit/stack_value.h".
template <class T, class Enable = void>
struct LuaValue;

class LuaTableRef;

class LuaRef {
public:
    LuaRef() = default;

    // A reference to the value at `index`; an index above the top (an absent
    // argument) gives an empty reference.
    static LuaRef fromStack(lua_State* L, int index) {
        LuaRef result;
        if (index == 0 || (index > 0 && index > lua_gettop(L)))
            return result;
        lua_pushvalue(L, index);
        result.adoptTop(L);
        return result;
    }
    // Takes the value on top and pops it.
    static LuaRef popFromStack(lua_State* L) {
        LuaRef result;
        result.adoptTop(L);
        return result;
    }
    static LuaRef globals(lua_State* L) {
        lua_pushglobaltable(L);
        return popFromStack(L);
    }
    static LuaRef createTable(lua_State* L, int arraySize = 0, int fieldCount = 0) {
        lua_createtable(L, arraySize, fieldCount);
        return popFromStack(L);
    }
    template <class T>
    static LuaRef make(lua_State* L, T&& value);

    LuaRef(const LuaRef& other) {
        if (lua_State* L = other.state()) {
            other.push();
            adoptTop(L);
        }
    }
    LuaRef(LuaRef&& other) noexcept : _state(other._state), _ref(other._ref), _life(other._life) {
        other._state = nullptr;
        other._ref = LUA_NOREF;
        other._life = nullptr;
    }
    LuaRef& operator=(LuaRef other) noexcept {
        std::swap(_state, other._state);
        std::swap(_ref, other._ref);
        std::swap(_life, other._life);
        return *this;
    }
    ~LuaRef() { release(); }

    // Drops the reference; the reference is empty afterwards.
    void release() noexcept {
        if (state() && _ref != LUA_REFNIL && _ref != LUA_NOREF)
            luaL_unref(_state, LUA_REGISTRYINDEX, _ref);
        abandon();
    }

    // Forgets the reference without touching its state: for a holder that
    // outlives a closed state, which has let go of every reference already.
    void abandon() noexcept {
        if (_life)
            _life->drop();
        _life = nullptr;
        _state = nullptr;
        _ref = LUA_NOREF;
    }

    // The main thread of the value's state (null for an empty reference and
    // for one whose state has closed).
    lua_State* state() const { return _state && (!_life || _life->open()) ? _state : nullptr; }
    int ref() const { return _ref; }

    // No value at all (an absent argument, or a state gone).
    bool isEmpty() const { return state() == nullptr; }
    // A reference to nil (not an empty reference).
    bool isNil() const { return !isEmpty() && _ref == LUA_REFNIL; }
    bool isNilOrEmpty() const { return isEmpty() || _ref == LUA_REFNIL; }
    // The Lua type of the value; LUA_TNONE when empty.
    int type() const {
        if (isEmpty())
            return LUA_TNONE;
        if (_ref == LUA_REFNIL)
            return LUA_TNIL;
        const int t = lua_rawgeti(_state, LUA_REGISTRYINDEX, _ref);
        lua_pop(_state, 1);
        return t;
    }
    bool isTable() const { return type() == LUA_TTABLE; }
    bool isFunction() const { return type() == LUA_TFUNCTION; }

    // Pushes the value (nil for an empty reference) on its own state or on
    // another thread of the same state.
    void push() const {
        if (lua_State* L = state())
            pushTo(L);
    }
    void pushTo(lua_State* L) const {
        if (isNilOrEmpty())
            lua_pushnil(L);
        else
            lua_rawgeti(L, LUA_REGISTRYINDEX, _ref);
    }

    template <class T>
    T toValue() const;

    // Raw table access (no metamethods); the reference must hold a table.
    LuaRef rawget(std::string_view name) const {
        pushTableOrThrow();
        lua_pushlstring(_state, name.data(), name.size());
        lua_rawget(_state, -2);
        LuaRef result = popFromStack(_state);
        lua_pop(_state, 1);
        return result;
    }
    LuaRef rawgetIndex(lua_Integer index) const {
        pushTableOrThrow();
        lua_rawgeti(_state, -1, index);
        LuaRef result = popFromStack(_state);
        lua_pop(_state, 1);
        return result;
    }
    void rawsetRef(std::string_view name, const LuaRef& value) const {
        pushTableOrThrow();
        lua_pushlstring(_state, name.data(), name.size());
        value.pushTo(_state);
        lua_rawset(_state, -3);
        lua_pop(_state, 1);
    }
    template <class V>
    void rawsetField(std::string_view name, V&& value) const;
    template <class F>
    void rawsetFunction(std::string_view name, F&& function) const;

    LuaTableRef operator[](std::string_view name) const;
    LuaTableRef operator[](lua_Integer index) const;

    // Calls the value in protected mode with tracebackHandler as message
    // handler; a failure throws LuaException with the error value's text
    // ("unknown error" when it has none). R is void, LuaRef or a value type.
    template <class R = void, class... A>
    R call(A&&... args) const;

    // Two references are equal when they refer to the same value (raw equality).
    friend bool operator==(const LuaRef& a, const LuaRef& b) {
        if (a.isEmpty() || b.isEmpty())
            return a.isEmpty() && b.isEmpty();
        a.push();
        b.pushTo(a._state);
        const bool same = lua_rawequal(a._state, -1, -2);
        lua_pop(a._state, 2);
        return same;
    }

private:
    static lua_State* mainThreadOf(lua_State* L) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_MAINTHREAD);
        lua_State* main = lua_tothread(L, -1);
        lua_pop(L, 1);
        return main;
    }
    void adoptTop(lua_State* L) {
        _state = mainThreadOf(L);
        _life = WorldLife::of(L);
        if (_life)
            _life->hold();
        _ref = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    void pushTableOrThrow() const {
        if (isEmpty())
            throw LuaException("empty reference is not a table");
        push();
        if (!lua_istable(_state, -1)) {
            lua_pop(_state, 1);
            throw LuaException("reference is not a table");
        }
    }

    lua_State* _state = nullptr;
    int _ref = LUA_NOREF;
    WorldLife* _life = nullptr;
};

// t[k] with a raw set and get, for filling and reading tables from C++.
class LuaTableRef {
public:
    LuaTableRef(LuaRef table, LuaRef key) : _table(std::move(table)), _key(std::move(key)) {}

    void setString(std::string_view value) const { set([&](lua_State* L) { lua_pushlstring(L, value.data(), value.size()); }); }
    void setInt(lua_Integer value) const { set([&](lua_State* L) { lua_pushinteger(L, value); }); }
    void setNumber(lua_Number value) const { set([&](lua_State* L) { lua_pushnumber(L, value); }); }
    void setBool(bool value) const { set([&](lua_State* L) { lua_pushboolean(L, value); }); }
    // An empty reference stores nil.
    void setRef(const LuaRef& value) const { set([&](lua_State* L) { value.pushTo(L); }); }

    LuaRef get() const {
        lua_State* L = pushTable();
        _key.pushTo(L);
        lua_rawget(L, -2);
        LuaRef result = LuaRef::popFromStack(L);
        lua_pop(L, 1);
        return result;
    }

private:
    lua_State* pushTable() const {
        lua_State* L = _table.state();
        if (!L || !_table.isTable())
            throw LuaException("reference is not a table");
        _table.push();
        return L;
    }
    template <class PushValue>
    void set(PushValue pushValue) const {
        lua_State* L = pushTable();
        _key.pushTo(L);
        if (lua_isnil(L, -1)) {
            lua_pop(L, 2);
            throw LuaException("table index is nil");
        }
        pushValue(L);
        lua_rawset(L, -3);
        lua_pop(L, 1);
    }

    LuaRef _table;
    LuaRef _key;
};

inline LuaTableRef LuaRef::operator[](std::string_view name) const {
    if (isEmpty())
        throw LuaException("empty reference is not a table");
    lua_pushlstring(_state, name.data(), name.size());
    return LuaTableRef(*this, popFromStack(_state));
}

inline LuaTableRef LuaRef::operator[](lua_Integer index) const {
    if (isEmpty())
        throw LuaException("empty reference is not a table");
    lua_pushinteger(_state, index);
    return LuaTableRef(*this, popFromStack(_state));
}

}  // namespace LuaIntf

#include "lua/kit/stack_value.h"
