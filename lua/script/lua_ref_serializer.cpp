#include "lua/script/lua_ref_serializer.h"

#include "lua/script/json_lua.h"
#include "lua/script/lua_serializer.h"

namespace qm2 {

namespace {

// Pushes the referenced value for the length of one call; an empty reference
// pushes nothing and stands for the slot above the top, which reads as no value.
class PushedRef {
public:
    explicit PushedRef(const LuaIntf::LuaRef& value) : L(value.state()), _pushed(!value.isEmpty()) {
        if (_pushed)
            value.push();
    }
    ~PushedRef() {
        if (_pushed)
            lua_pop(L, 1);
    }
    PushedRef(const PushedRef&) = delete;
    PushedRef& operator=(const PushedRef&) = delete;

    lua_State* state() const { return L; }
    int index() const { return _pushed ? lua_gettop(L) : lua_gettop(L) + 1; }

private:
    lua_State* L;
    bool _pushed;
};

}  // namespace

std::string serializeLua(const LuaIntf::LuaRef& value, bool lenient) {
    if (value.isEmpty()) {
        if (!lenient)
            throw std::logic_error("serialize: structure contains unsupported data types");
        return std::string(1, '\x01');
    }
    PushedRef pushed(value);
    return serializeLua(pushed.state(), pushed.index(), lenient);
}

LuaIntf::LuaRef unserializeLua(lua_State* L, std::string_view data, size_t& pos, uint8_t& tag) {
    unserializeLuaPush(L, data, pos, tag);
    return LuaIntf::LuaRef::popFromStack(L);
}

std::string toJSON(const LuaIntf::LuaRef& value, bool pretty) {
    if (value.isEmpty())
        return "null";
    PushedRef pushed(value);
    return toJSON(pushed.state(), pushed.index(), pretty);
}

}  // namespace qm2
