// The reading half of the Lua value serialiser. The bytes may come from a
// peer, so every step is bounded and no Lua error may leave this file: the
// reading runs inside a protected call, and whatever fails there comes back
// as a C++ exception.
#include <cmath>
#include <exception>
#include <new>
#include <stdexcept>

#include "lua/kit/protected_call.h"
#include "lua/script/lua_call_guards.h"
#include "lua/script/lua_serializer.h"
#include "script/value_encoding.h"

namespace qm2 {

namespace {

using namespace encoding;
using Kind = Token::Kind;

class LuaReader {
public:
    // tableList: stack index of a table that keeps every table read so far
    // under 1, 2, 3 ..., the message's table list.
    LuaReader(lua_State* L, int tableList, std::string_view data, size_t position)
        : L(L), _tableList(tableList), _in(data, position) {}

    // Pushes exactly one value and returns its tag.
    uint8_t read() {
        const Token token = _in.next();
        switch (token.kind) {
            case Kind::Nil: lua_pushnil(L); break;
            case Kind::True: lua_pushboolean(L, 1); break;
            case Kind::False: lua_pushboolean(L, 0); break;
            case Kind::SmallInteger: lua_pushinteger(L, token.integer); break;
            case Kind::PositiveMagnitude: lua_pushnumber(L, static_cast<lua_Number>(token.magnitude)); break;
            case Kind::NegativeMagnitude: lua_pushnumber(L, -static_cast<lua_Number>(token.magnitude)); break;
            case Kind::Double: lua_pushnumber(L, token.number); break;
            case Kind::String: lua_pushlstring(L, token.text.data(), token.text.size()); break;
            case Kind::HashTable:
                openTable(true);
                readHash();
                closeLevel();
                break;
            case Kind::ArrayTable:
                openTable(true);
                readArrayPart(token.integer);
                closeLevel();
                break;
            case Kind::EmptyTable:
                openTable(true);
                closeLevel();
                break;
            case Kind::TableReference:
                if (token.index >= _tableCount)
                    failRead("table reference");
                lua_rawgeti(L, _tableList, static_cast<lua_Integer>(token.index) + 1);
                break;
            case Kind::ArrayObject:
                openTable(false);
                readArrayObject();
                closeLevel();
                break;
            case Kind::EmptyArrayObject:
                openTable(false);
                closeLevel();
                break;
        }
        return token.tag;
    }

    size_t position() const { return _in.position(); }

private:
    // Pushes a new table; tables proper (not array objects) join the table list.
    void openTable(bool listed) {
        if (++_depth > kMaxNestingDepth)
            failRead("depth");
        // A table, a key and a value per level, and a little to spare.
        if (!lua_checkstack(L, 4))
            failRead("stack");
        lua_newtable(L);
        if (listed) {
            lua_pushvalue(L, -1);
            lua_rawseti(L, _tableList, static_cast<lua_Integer>(++_tableCount));
        }
    }
    void closeLevel() { --_depth; }

    // The table being filled is on top of the stack.
    void readArrayPart(lua_Integer key) {
        const int table = lua_gettop(L);
        for (;;) {
            const uint8_t tag = read();
            if (tag == kEndOfTable || tag == kStartOfHash) {
                lua_pop(L, 1);
                if (tag == kStartOfHash)
                    readHash();
                return;
            }
            lua_rawseti(L, table, key++);
        }
    }

    void readHash() {
        const int table = lua_gettop(L);
        for (;;) {
            if (read() == kEndOfTable) {
                lua_pop(L, 1);
                return;
            }
            read();
            // A Lua table cannot hold a nil or NaN key; a lenient writer puts
            // nil in place of a key it could not write, so the entry is dropped.
            const int keyType = lua_type(L, -2);
            const bool storable =
                keyType != LUA_TNIL &&
                !(keyType == LUA_TNUMBER && !lua_isinteger(L, -2) && std::isnan(lua_tonumber(L, -2)));
            if (storable)
                lua_rawset(L, table);
            else
                lua_pop(L, 2);
        }
    }

    void readArrayObject() {
        const int table = lua_gettop(L);
        for (lua_Integer key = 1;; ++key) {
            if (read() == kEndOfArrayObject) {
                lua_pop(L, 1);
                return;
            }
            lua_rawseti(L, table, key);
        }
    }

    lua_State* L;
    int _tableList;
    TokenReader _in;
    uint32_t _tableCount = 0;
    int _depth = 0;
};

struct ReadCall {
    std::string_view data;
    size_t position;
    uint8_t tag = 0;
    std::exception_ptr failure;
};

// Runs as a native call with the ReadCall as its one argument. C++ exceptions
// are caught here so that they never cross Lua's own frames; Lua errors
// (memory) pass through to the protected call.
int readProtected(lua_State* L) {
    auto* call = static_cast<ReadCall*>(lua_touserdata(L, 1));
    lua_newtable(L);
    const int tableList = lua_gettop(L);
    try {
        LuaReader reader(L, tableList, call->data, call->position);
        call->tag = reader.read();
        call->position = reader.position();
        return 1;
    } catch (const std::exception&) {
        call->failure = std::current_exception();
        return 0;
    }
}

}  // namespace

void unserializeLuaPush(lua_State* L, std::string_view data, size_t& pos, uint8_t& tag) {
    if (!lua_checkstack(L, 3))
        failRead("stack");
    ReadCall call{data, pos, 0, nullptr};
    const int status = LuaIntf::callNative(L, readProtected, &call, 1);
    if (status != LUA_OK)
        throwReadFailure(L, status);
    if (call.failure) {
        lua_pop(L, 1);
        std::rethrow_exception(call.failure);
    }
    pos = call.position;
    tag = call.tag;
}

void unserializeLuaPush(lua_State* L, std::string_view data) {
    size_t pos = 0;
    uint8_t tag;
    unserializeLuaPush(L, data, pos, tag);
}

}  // namespace qm2
