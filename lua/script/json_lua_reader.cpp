// fromJSON's direct path: the parser's events build the Lua values as they
// come, with no document, tree or binary message in between. Every number,
// key and error comes out as the path through the value tree gives it.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "lua/script/json_lua.h"
#include "lua/script/lua_call_guards.h"
#include "script/json_tree.h"
#include "script/tree_key.h"
#include "script/value_encoding.h"

namespace qm2 {

namespace {

// Numbers reach Lua as the compact encoding hands them over: whole values
// from -25 to 150 (its one-byte forms, -0 among them) as integers, every
// other number as a float.
void pushNumber(lua_State* L, double number) {
    if (number >= -25 && number <= 150 && std::trunc(number) == number)
        lua_pushinteger(L, static_cast<lua_Integer>(number));
    else
        lua_pushnumber(L, number);
}

// An integer goes through a double on the way; one that a double cannot hold
// exactly fails with "numeric cast".
double exactNumber(int64_t integer) { return tree_var_t(integer).asNumber(); }

class LuaJsonBuilder {
public:
    explicit LuaJsonBuilder(lua_State* L) : L(L) {}

    // The first conversion failure. The parse goes on after it, because a
    // text that does not parse reports its parse error instead.
    std::exception_ptr failure;
    // Set with failure when it must stop the parse at once.
    bool stopped = false;

    bool Null() {
        if (_depth > 0 && _levels[_depth - 1].presized && !_levels[_depth - 1].object)
            unsize(_levels[_depth - 1]);
        lua_pushnil(L);
        return stored();
    }
    bool Bool(bool b) {
        lua_pushboolean(L, b);
        return stored();
    }
    // The parser hands numbers over as text only.
    bool Int(int) { return false; }
    bool Uint(unsigned) { return false; }
    bool Int64(int64_t) { return false; }
    bool Uint64(uint64_t) { return false; }
    bool Double(double) { return false; }
    bool RawNumber(const char* s, rapidjson::SizeType n, bool) {
        const JsonNumber read = readJsonNumber(s, n);
        switch (read.kind) {
            case JsonNumber::Kind::Signed: pushExact(read.integer); break;
            case JsonNumber::Kind::Unsigned: pushNumber(L, static_cast<double>(read.unsignedInteger)); break;
            case JsonNumber::Kind::Double: pushNumber(L, read.number); break;
        }
        return stored();
    }
    bool String(const char* s, rapidjson::SizeType n, bool) {
        lua_pushlstring(L, s, n);
        return stored();
    }
    bool Key(const char* s, rapidjson::SizeType n, bool);
    bool StartObject() { return open(true); }
    bool EndObject(rapidjson::SizeType) { return close(); }
    bool StartArray() { return open(false); }
    bool EndArray(rapidjson::SizeType) { return close(); }

private:
    // One per depth, kept from table to table through the parse.
    struct Level {
        bool object = false;
        bool keep = true;  // objects: whether the value after the current key is stored
        // Made at the size of the table closed before it at this depth.
        bool presized = false;
        lua_Integer next = 1;  // arrays: the index of the next element
        int members = 0;  // objects: the names read
        // Objects: of the names that read as one number, the one whose value
        // stands, by number. The tree kept its members by name in name order,
        // and of names that meet in one number the last in that order won.
        // Filled only for objects that have such names.
        std::unordered_map<double, std::string> numberNames;
    };

    // The sizes of the last array and of the last object closed at a depth:
    // the records of an array tend to repeat their shape, and a table made
    // at its final size is never grown on the way.
    struct Shape {
        int arrayLength = 0;
        int objectMembers = 0;
    };

    void pushExact(int64_t integer) {
        try {
            pushNumber(L, exactNumber(integer));
        } catch (const std::exception&) {
            fail();
            lua_pushnil(L);
        }
    }

    void fail() {
        if (!failure)
            failure = std::current_exception();
    }

    bool open(bool object) {
        if (_depth >= encoding::kMaxNestingDepth)
            return false;  // nested deeper than the binary readers accept: a parse error here
        // A table, a key and a value per level, and room for unsize's copy.
        if (!lua_checkstack(L, 4)) {
            failure = std::make_exception_ptr(std::runtime_error(std::string(encoding::kReadErrorPrefix) + "stack"));
            stopped = true;
            return false;
        }
        if (_levels.size() <= static_cast<size_t>(_depth)) {
            _levels.emplace_back();
            _shapes.emplace_back();
        }
        const Shape& shape = _shapes[_depth];
        const int arrayLength = object ? 0 : shape.arrayLength;
        const int objectMembers = object ? shape.objectMembers : 0;
        lua_createtable(L, arrayLength, objectMembers);
        Level& level = _levels[_depth++];
        level.object = object;
        level.keep = true;
        level.presized = arrayLength + objectMembers > 0;
        level.next = 1;
        level.members = 0;
        if (!level.numberNames.empty())
            level.numberNames.clear();
        return true;
    }

    bool close() {
        const Level& level = _levels[--_depth];
        Shape& shape = _shapes[_depth];
        if (level.object)
            shape.objectMembers = level.members;
        else
            shape.arrayLength = static_cast<int>(std::min<lua_Integer>(level.next - 1, kLargestShapeHint));
        return stored();
    }

    // Where a table's border (#) depends on how the table grew (an array
    // with a null, an object with a name that reads as a number), it must
    // grow as it did before tables were made at a hinted size. Replaces the
    // open table on top of the stack by a plain one with the same entries,
    // stored in the order they were stored before.
    void unsize(Level& level) {
        const int old = lua_gettop(L);
        lua_newtable(L);
        if (!level.object) {
            for (lua_Integer i = 1; i < level.next; ++i) {
                lua_rawgeti(L, old, i);
                lua_rawseti(L, -2, i);
            }
        } else {
            lua_pushnil(L);
            while (lua_next(L, old) != 0) {
                lua_pushvalue(L, -2);
                lua_insert(L, -2);
                lua_rawset(L, -4);
            }
        }
        lua_replace(L, old);
        level.presized = false;
    }

    // Puts the value on top of the stack into the open table, if any.
    bool stored() {
        if (_depth == 0)
            return true;
        Level& level = _levels[_depth - 1];
        if (!level.object) {
            lua_rawseti(L, -2, level.next++);
        } else if (level.keep) {
            lua_rawset(L, -3);
        } else {
            lua_pop(L, 2);
        }
        return true;
    }

    // A longer array than this makes its successor at the default size: a
    // wrong hint costs at most what the hinting table itself holds, and a
    // long array is cheap to grow once.
    static constexpr lua_Integer kLargestShapeHint = 1 << 16;

    lua_State* L;
    int _depth = 0;
    std::vector<Level> _levels;
    std::vector<Shape> _shapes;
};

bool LuaJsonBuilder::Key(const char* s, rapidjson::SizeType n, bool) {
    // A name ends at its first NUL; the parser ends every name with one.
    const size_t length = strnlen(s, n);
    Level& level = _levels[_depth - 1];
    level.keep = true;
    ++level.members;
    std::optional<tree_var_t> number = keyTextNumber(s, length);
    if (!number) {
        // Only the same name again meets this key, and the later one stands.
        lua_pushlstring(L, s, length);
        return true;
    }
    if (level.presized)
        unsize(level);
    double key = 0;
    try {
        key = number->asNumber();
    } catch (const std::exception&) {
        fail();
        level.keep = false;
        lua_pushnil(L);
        return true;
    }
    std::string name(s, length);
    const auto [known, added] = level.numberNames.try_emplace(key, name);
    if (!added) {
        if (name.compare(known->second) < 0)
            level.keep = false;
        else
            known->second = std::move(name);
    }
    pushNumber(L, key);
    return true;
}

struct ParseCall {
    const char* text;
    LuaJsonBuilder& builder;
    rapidjson::Reader& reader;
    rapidjson::ParseResult result;
    std::exception_ptr failure;
};

// Runs under lua_pcall with the ParseCall as its one argument, so that a Lua
// error (memory) comes back as a status. The reader and builder live outside,
// and C++ exceptions are caught here so that they never cross Lua's frames.
int parseProtected(lua_State* L) {
    auto* call = static_cast<ParseCall*>(lua_touserdata(L, 1));
    try {
        rapidjson::StringStream stream(call->text);
        call->result = call->reader.Parse<kJsonParseFlags>(stream, call->builder);
    } catch (const std::exception&) {
        call->failure = std::current_exception();
        return 0;
    }
    return call->result.IsError() ? 0 : 1;
}

}  // namespace

int fromJSON(lua_State* L, const char* text) {
    if (!lua_checkstack(L, 3))
        encoding::failRead("stack");
    rapidjson::Reader reader;
    LuaJsonBuilder builder(L);
    ParseCall call{text, builder, reader, {}, nullptr};
    lua_pushcfunction(L, parseProtected);
    lua_pushlightuserdata(L, &call);
    const int status = lua_pcall(L, 1, 1, 0);
    if (status != LUA_OK)
        throwReadFailure(L, status);
    // The call left one value, nil unless it returned the parsed one.
    if (call.failure || builder.stopped) {
        lua_pop(L, 1);
        std::rethrow_exception(call.failure ? call.failure : builder.failure);
    }
    if (call.result.IsError()) {
        lua_pop(L, 1);
        const std::string message = "json parse error pos=" + std::to_string(call.result.Offset());
        lua_pushnil(L);
        lua_pushlstring(L, message.data(), message.size());
        return 2;
    }
    if (builder.failure) {
        lua_pop(L, 1);
        std::rethrow_exception(builder.failure);
    }
    return 1;
}

}  // namespace qm2
