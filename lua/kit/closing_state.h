#pragma once
// What a closing state's finalisers make. Lua calls no finaliser for an
// object made while its state closes (the finalisers of the objects there
// are running then), and frees its userdata with the rest: a native object
// held there would never be released. So while a state closes, the native
// object of each new userdata is held here instead, the userdata only
// borrowing it, and released once the state has closed.
#include <lua.hpp>

#include <memory>
#include <vector>

#include "lua/kit/cpp_object.h"

namespace LuaIntf {

class ClosingState {
public:
    // Marks L as closing, until this object is destroyed (after lua_close).
    explicit ClosingState(lua_State* L);
    // Releases what the finalisers made, newest first.
    ~ClosingState();
    ClosingState(const ClosingState&) = delete;
    ClosingState& operator=(const ClosingState&) = delete;

    void keep(std::unique_ptr<CppObject> wrapper) { _kept.push_back(std::move(wrapper)); }

    // The record of L while it closes, else null; one relaxed load while no
    // state of the process closes.
    static ClosingState* of(lua_State* L);

private:
    std::vector<std::unique_ptr<CppObject>> _kept;
};

}  // namespace LuaIntf
