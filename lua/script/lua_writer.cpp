// The writing half of the Lua value serialiser.
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "lua/script/lua_call_guards.h"
#include "lua/script/lua_number_key.h"
#include "lua/script/lua_serializer.h"
#include "script/value_encoding.h"

namespace qm2 {

namespace {

using namespace encoding;

bool integerBelowFloat(lua_Integer i, double f) {
    // Every int64 lies in [-2^63, 2^63); compare against the float's floor
    // inside that range and by sign outside it.
    if (f >= 9223372036854775808.0)
        return true;
    if (f < -9223372036854775808.0)
        return false;
    const double floor = std::floor(f);
    const auto whole = static_cast<lua_Integer>(floor);
    return floor == f ? i < whole : i <= whole;
}

bool floatBelowInteger(double f, lua_Integer i) {
    if (f >= 9223372036854775808.0)
        return false;
    if (f < -9223372036854775808.0)
        return true;
    const double ceil = std::ceil(f);
    const auto whole = static_cast<lua_Integer>(ceil);
    return ceil == f ? whole < i : whole <= i;
}

bool numberKeyLess(const NumberKey& a, const NumberKey& b) {
    if (a.isInteger && b.isInteger)
        return a.integer < b.integer;
    if (!a.isInteger && !b.isInteger)
        return a.number < b.number;
    return a.isInteger ? integerBelowFloat(a.integer, b.number) : floatBelowInteger(a.number, b.integer);
}

class LuaWriter {
public:
    LuaWriter(lua_State* L, std::string& out, WholeNumbers whole)
        : L(L), _out(out), _strings(false), _exact(whole == WholeNumbers::Exact) {}

    void write(int index, bool lenient) {
        switch (lua_type(L, index)) {
            case LUA_TNIL: put(kNil); break;
            case LUA_TBOOLEAN: put(lua_toboolean(L, index) ? kTrue : kFalse); break;
            case LUA_TNUMBER:
                if (lua_isinteger(L, index))
                    writeNumber(_out, asDouble(lua_tointeger(L, index)));
                else
                    writeNumber(_out, static_cast<double>(lua_tonumber(L, index)));
                break;
            case LUA_TSTRING: _strings.write(_out, view(index)); break;
            case LUA_TTABLE: writeTable(index, lenient); break;
            default:  // no value, functions, userdata, threads
                if (!lenient)
                    throw std::logic_error(kUnsupportedTypes);
                put(kNil);
                break;
        }
    }

private:
    void put(uint8_t tag) { _out.push_back(static_cast<char>(tag)); }

    // The double the encoding carries for a whole number; with exact whole
    // numbers asked for, one it cannot hold is refused.
    double asDouble(lua_Integer whole) const {
        const double number = static_cast<double>(whole);
        if (_exact && !heldExactly(whole, number))
            throw std::logic_error(std::string(kInexactWholeNumber) + ": " + std::to_string(whole));
        return number;
    }

    static bool heldExactly(lua_Integer whole, double number) {
        // 2^63 itself is no int64: the only double a rounding reaches above them all.
        return number < 9223372036854775808.0 && static_cast<lua_Integer>(number) == whole;
    }

    std::string_view view(int index) {
        size_t length = 0;
        const char* text = lua_tolstring(L, index, &length);
        return std::string_view(text, length);
    }

    // Writes the value on top of the stack and pops it.
    void writeTop(bool lenient) {
        write(lua_gettop(L), lenient);
        lua_pop(L, 1);
    }

    bool isWeak(int table) {
        if (!lua_getmetatable(L, table))
            return false;
        lua_pushliteral(L, "__mode");
        const bool weak = lua_rawget(L, -2) != LUA_TNIL;
        lua_pop(L, 2);
        return weak;
    }

    void writeTable(int table, bool lenient) {
        const void* identity = lua_topointer(L, table);
        const auto known = _tables.find(identity);
        if (known != _tables.end()) {
            writeSized(_out, kTableReferenceFirst - 1, known->second);
            return;
        }
        if (_depth >= kMaxNestingDepth)
            throw std::logic_error(kNestedTooDeeply);
        if (!lua_checkstack(L, 4))
            throw std::logic_error(kNestedTooDeeply);
        if (_tables.size() >= 0xFFFFFFFFu)
            throw std::length_error("serialize: more than 4294967295 tables in one message");
        _tables.emplace(identity, static_cast<uint32_t>(_tables.size()));
        ++_depth;
        // Below a weak table, what the views name may be reachable only
        // through it: the collector waits from here to the end of the write.
        if (!_pause && isWeak(table))
            _pause.emplace(L);

        // Sort the keys into their classes: whole numbers 1..4294967295,
        // other numbers, strings, booleans, and everything else.
        KeyLists& keys = keyLists(_depth - 1);
        std::vector<uint32_t>& whole = keys.whole;
        std::vector<NumberKey>& numbers = keys.numbers;
        std::vector<std::string_view>& texts = keys.texts;
        whole.clear();
        numbers.clear();
        texts.clear();
        bool hasFalse = false;
        bool hasTrue = false;
        bool hasOthers = false;
        lua_pushnil(L);
        while (lua_next(L, table) != 0) {
            lua_pop(L, 1);
            switch (lua_type(L, -1)) {
                case LUA_TNUMBER:
                    if (lua_isinteger(L, -1)) {
                        const lua_Integer key = lua_tointeger(L, -1);
                        if (key >= 1 && key <= 0xFFFFFFFFll)
                            whole.push_back(static_cast<uint32_t>(key));
                        else
                            numbers.push_back({true, key, 0});
                    } else {
                        numbers.push_back({false, 0, lua_tonumber(L, -1)});
                    }
                    break;
                case LUA_TSTRING: texts.push_back(view(-1)); break;
                case LUA_TBOOLEAN: (lua_toboolean(L, -1) ? hasTrue : hasFalse) = true; break;
                default: hasOthers = true; break;
            }
        }
        if (whole.empty() && numbers.empty() && texts.empty() && !hasFalse && !hasTrue && !hasOthers) {
            put(kEmptyTable);
            --_depth;
            return;
        }
        std::sort(whole.begin(), whole.end());
        std::sort(numbers.begin(), numbers.end(), numberKeyLess);
        std::sort(texts.begin(), texts.end());

        // The run of keys 1, 2, 3 ... is the array part, values only and strict.
        size_t next = 0;
        if (!whole.empty() && whole[0] == 1)
            put(kArrayTableFromOne);
        const bool array = !whole.empty() && whole[0] == 1;
        for (uint64_t expected = 1; next < whole.size() && whole[next] == expected; ++next, ++expected) {
            lua_rawgeti(L, table, whole[next]);
            writeTop(false);
        }
        put(array ? kStartOfHash : kHashTable);
        bool anyHash = false;
        for (; next < whole.size(); ++next) {
            anyHash = true;
            writeNumber(_out, whole[next]);
            lua_rawgeti(L, table, whole[next]);
            writeTop(lenient);
        }
        for (const NumberKey& key : numbers) {
            anyHash = true;
            writeNumber(_out, key.isInteger ? asDouble(key.integer) : key.asDouble());
            key.push(L);
            lua_rawget(L, table);
            writeTop(lenient);
        }
        for (std::string_view key : texts) {
            anyHash = true;
            _strings.write(_out, key);
            lua_pushlstring(L, key.data(), key.size());
            lua_rawget(L, table);
            writeTop(lenient);
        }
        for (const bool key : {false, true}) {
            if (!(key ? hasTrue : hasFalse))
                continue;
            anyHash = true;
            put(key ? kTrue : kFalse);
            lua_pushboolean(L, key);
            lua_rawget(L, table);
            writeTop(lenient);
        }
        if (hasOthers) {
            // Tables, functions and userdata as keys keep the order of the
            // table's own enumeration, which is stable while it is unchanged.
            anyHash = true;
            lua_pushnil(L);
            while (lua_next(L, table) != 0) {
                const int type = lua_type(L, -2);
                if (type != LUA_TNUMBER && type != LUA_TSTRING && type != LUA_TBOOLEAN) {
                    write(lua_gettop(L) - 1, lenient);
                    write(lua_gettop(L), lenient);
                }
                lua_pop(L, 1);
            }
        }
        if (!anyHash)
            _out.pop_back();  // no hash part after all: drop its opening tag
        put(kEndOfTable);
        --_depth;
    }

    struct KeyLists {
        std::vector<uint32_t> whole;
        std::vector<NumberKey> numbers;
        std::vector<std::string_view> texts;
    };

    // One set of lists per depth, reused from table to table; behind
    // pointers so that a deeper level leaves the references above it valid.
    KeyLists& keyLists(int level) {
        while (_keyLists.size() <= static_cast<size_t>(level))
            _keyLists.push_back(std::make_unique<KeyLists>());
        return *_keyLists[static_cast<size_t>(level)];
    }

    std::vector<std::unique_ptr<KeyLists>> _keyLists;
    lua_State* L;
    std::string& _out;
    // Views into Lua strings: they live as long as the value being written.
    // What a strong table holds stays while the value is on the stack, so
    // the collector runs on (no Lua code runs during the write, and the
    // collector frees nothing reachable); from the first weak table on it is
    // paused. Pausing it for every write cost every call a collector step
    // when it restarted, so that a world keeping many values paid for all of
    // them at each serialised argument.
    std::optional<CollectorPause> _pause;
    StringListWriter _strings;
    std::unordered_map<const void*, uint32_t> _tables;
    int _depth = 0;
    const bool _exact;
};

}  // namespace

std::string serializeLua(lua_State* L, int index, bool lenient) {
    return serializeLua(L, index, lenient, WholeNumbers::Rounded);
}

std::string serializeLua(lua_State* L, int index, bool lenient, WholeNumbers whole) {
    const int top = lua_gettop(L);
    const int absolute = lua_absindex(L, index);
    std::string out;
    try {
        LuaWriter(L, out, whole).write(absolute, lenient);
    } catch (...) {
        lua_settop(L, top);
        throw;
    }
    return out;
}

}  // namespace qm2
