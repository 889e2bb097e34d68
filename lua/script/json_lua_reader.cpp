// fromJSON's direct path: the parser's events build the Lua values as they
// come, with no document, tree or binary message in between. Every number,
// key and error comes out as the path through the value tree gives it.
// The events come from the scanner of well-formed text; where it stops,
// from RapidJSON's reader, which finds the exact error. A text with a number
// that cannot be converted exactly takes the path through the tree itself.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "lua/kit/protected_call.h"
#include "lua/script/json_lua.h"
#include "lua/script/json_tree_lua.h"
#include "lua/script/lua_call_guards.h"
#include "script/json_scanner.h"
#include "script/json_tree.h"
#include "script/tree_key.h"
#include "script/value_encoding.h"

namespace qm2 {

namespace {

// Numbers reach Lua as the compact encoding hands them over: whole values
// of its one-byte forms (-0 among them) as integers, every other number as
// a float.
void pushNumber(lua_State* L, double number) {
    if (number >= encoding::kSmallIntegerMin && number <= encoding::kSmallIntegerMax && std::trunc(number) == number)
        lua_pushinteger(L, static_cast<lua_Integer>(number));
    else
        lua_pushnumber(L, number);
}

// An integer goes through a double on the way; one that a double cannot hold
// exactly fails with "numeric cast".
double exactNumber(int64_t integer) { return tree_var_t(integer).asNumber(); }

// The number of a name written as a whole number the way the number itself
// is written ("7", "120"; not "07", "7.0" or " 7"), as the writer writes the
// keys of arrays. No other text reads as this number.
bool canonicalWholeName(const char* s, size_t length, int64_t& value) {
    if (length == 0 || length > 15 || (s[0] == '0' && length > 1))
        return false;
    int64_t read = 0;
    for (size_t i = 0; i < length; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        read = read * 10 + (s[i] - '0');
    }
    value = read;
    return true;
}

class LuaJsonBuilder {
public:
    explicit LuaJsonBuilder(lua_State* L) : L(L) {}

    // The first conversion failure. The parse goes on after it, because a
    // text that does not parse reports its parse error instead. A text that
    // parses is then read by way of the tree, where a number that cannot be
    // converted fails only if its value stands (a later member of the same
    // name drops it unread).
    std::exception_ptr failure;
    // Set with failure when it must stop the parse at once.
    bool stopped = false;

    bool Null() {
        lua_pushnil(L);
        return stored(true);
    }
    bool Bool(bool b) {
        lua_pushboolean(L, b);
        return stored(false);
    }
    // RapidJSON hands numbers over as text only.
    bool Int(int) { return false; }
    bool Uint(unsigned) { return false; }
    bool Int64(int64_t) { return false; }
    bool Uint64(uint64_t) { return false; }
    bool RawNumber(const char* s, rapidjson::SizeType n, bool) { return RawNumber(s, size_t{n}); }
    bool String(const char* s, rapidjson::SizeType n, bool) { return String(s, size_t{n}); }
    bool Key(const char* s, rapidjson::SizeType n, bool) { return Name(s, size_t{n}); }
    bool EndObject(rapidjson::SizeType) { return close(); }
    bool EndArray(rapidjson::SizeType) { return close(); }

    // The scanner's events; it reads short numbers itself.
    bool Integer(int64_t integer) {
        // At most 15 digits: a double holds it exactly.
        if (integer >= encoding::kSmallIntegerMin && integer <= encoding::kSmallIntegerMax)
            lua_pushinteger(L, static_cast<lua_Integer>(integer));
        else
            lua_pushnumber(L, static_cast<lua_Number>(integer));
        return stored(false);
    }
    bool Double(double number) {
        pushNumber(L, number);
        return stored(false);
    }
    bool RawNumber(const char* s, size_t n) {
        const JsonNumber read = readJsonNumber(s, n);
        bool null = false;
        switch (read.kind) {
            case JsonNumber::Kind::Signed: null = !pushExact(read.integer); break;
            case JsonNumber::Kind::Unsigned: pushNumber(L, static_cast<double>(read.unsignedInteger)); break;
            case JsonNumber::Kind::Double: pushNumber(L, read.number); break;
        }
        return stored(null);
    }
    bool String(const char* s, size_t n) {
        pushText(s, n);
        return stored(false);
    }
    // A member's name, every byte of it: one that went through escapes may
    // hold a NUL, which is as much a part of it as any other byte.
    bool Name(const char* s, size_t length);
    bool StartObject() { return open(true); }
    bool EndObject() { return close(); }
    bool StartArray() { return open(false); }
    bool EndArray() { return close(); }

    // Keeps the Lua strings of recent names in kNameSlots stack slots from
    // `first` on (nil at first), so that a name met again is pushed from
    // there instead of being made anew.
    static constexpr int kNameSlots = 64;
    void keepNamesAt(int first) { _nameSlots = first; }
    // Alike for short texts among the values (kinds, states, currencies:
    // what records repeat), in kValueSlots slots from `first` on. Lua would
    // find the same string again by its hash, but interning it anew costs
    // more than comparing it with the one kept.
    static constexpr int kValueSlots = 64;
    void keepValuesAt(int first) { _valueSlots = first; }

private:
    // A member stored into an object made at a hinted size: its key (the
    // name in the parsed text, which stays in place through the parse, or
    // its number) and whether its value was null.
    struct Store {
        const char* text;  // null for a number key
        size_t length;
        double number;
        bool null;
    };

    // What the last array and the last object closed at a depth (or under a
    // name) held: the records of an array tend to repeat their shape, and a
    // table made at its final size is never grown on the way.
    struct Shape {
        int arrayLength = 0;
        int objectRun = 0;  // the names 1, 2, 3 ... that went to the array part
        int objectRest = 0;
    };

    // One per depth, kept from table to table through the parse.
    struct Level {
        bool object = false;
        bool keep = true;  // objects: whether the value after the current key is stored
        // Made at the size of the table closed before it at this depth (or
        // under this name), and so far holding what a plain table would give
        // the same border (#).
        bool presized = false;
        // Arrays: the index of the next element. Objects: the next key of
        // the run of names 1, 2, 3 ... from the first.
        lua_Integer next = 1;
        int members = 0;  // objects: the names read
        Store key{};  // objects: the current key
        bool keyInRun = false;  // objects: the current key continues the run
        int keySlot = -1;  // objects: the slot where the current key is kept, if it is
        Shape* shape = nullptr;  // where the table's size came from and its shape goes
        std::vector<Store> stores;  // presized objects: what was stored, in order
        // Objects: of the names that read as one number, the one whose value
        // stands, by number. The tree kept its members by name in name order,
        // and of names that meet in one number the last in that order won.
        // Names written as their number meet no other such name; they are
        // only listed, and mapped when the first other number name appears.
        std::vector<int64_t> wholeNames;
        bool namesMapped = false;
        std::unordered_map<double, std::string> numberNames;
    };

    // False when it failed and pushed nil.
    bool pushExact(int64_t integer) {
        try {
            pushNumber(L, exactNumber(integer));
            return true;
        } catch (const std::exception&) {
            fail();
            lua_pushnil(L);
            return false;
        }
    }

    void fail() {
        if (!failure)
            failure = std::current_exception();
    }

    bool open(bool object) {
        if (_depth >= encoding::kMaxNestingDepth)
            return false;  // nested deeper than the binary readers accept: a parse error here
        // A table, a key and a value per level, and room for the plain copy
        // that unsize makes beside them.
        if (!lua_checkstack(L, 7)) {
            failure = std::make_exception_ptr(std::runtime_error(std::string(encoding::kReadErrorPrefix) + "stack"));
            stopped = true;
            return false;
        }
        if (_levels.size() <= static_cast<size_t>(_depth))
            _levels.emplace_back();
        // A table under a kept name takes the shape of the last one under
        // that name; others that of the last one closed at their depth.
        Shape* shape = &_depthShapes[_depth];
        if (_depth > 0) {
            const Level& parent = _levels[_depth - 1];
            if (parent.object && parent.keySlot >= 0)
                shape = &_kept[parent.keySlot].shape;
        }
        const int arrayPart = object ? shape->objectRun : shape->arrayLength;
        const int hashPart = object ? shape->objectRest : 0;
        lua_createtable(L, arrayPart, hashPart);
        Level& level = _levels[_depth++];
        level.shape = shape;
        level.object = object;
        level.keep = true;
        level.presized = arrayPart + hashPart > 0;
        level.next = 1;
        level.members = 0;
        level.stores.clear();
        level.wholeNames.clear();
        level.namesMapped = false;
        if (!level.numberNames.empty())
            level.numberNames.clear();
        return true;
    }

    bool close() {
        const Level& level = _levels[--_depth];
        // The slot of a kept name may have gone to another name meanwhile:
        // the shape is only a hint, so it is kept there all the same.
        Shape& shape = *level.shape;
        const lua_Integer run = std::min<lua_Integer>(level.next - 1, kLargestShapeHint);
        if (level.object) {
            shape.objectRun = static_cast<int>(run);
            shape.objectRest = std::min(level.members - shape.objectRun, static_cast<int>(kLargestShapeHint));
        } else {
            shape.arrayLength = static_cast<int>(run);
        }
        return stored(false);
    }

    // Where a table's border (#) depends on how the table grew (an array
    // with a null, an object with number names other than a run 1, 2, 3 ...
    // of values), it must grow as a plain table did. Replaces the open
    // table at the index by a plain one that went through the same stores.
    void unsize(Level& level, int table) {
        lua_newtable(L);
        if (!level.object) {
            for (lua_Integer i = 1; i < level.next; ++i) {
                lua_rawgeti(L, table, i);
                lua_rawseti(L, -2, i);
            }
        } else {
            // Only a key's presence shapes a table, so the stores are
            // repeated with a stand-in value, then the values are copied.
            for (const Store& store : level.stores) {
                if (store.text)
                    lua_pushlstring(L, store.text, store.length);
                else
                    pushNumber(L, store.number);
                if (store.null)
                    lua_pushnil(L);
                else
                    lua_pushboolean(L, 1);
                lua_rawset(L, -3);
            }
            lua_pushnil(L);
            while (lua_next(L, table) != 0) {
                lua_pushvalue(L, -2);
                lua_insert(L, -2);
                lua_rawset(L, -4);
            }
        }
        lua_replace(L, table);
        level.presized = false;
    }

    // Puts the value on top of the stack (nil when null) into the open table, if any.
    bool stored(bool null) {
        if (_depth == 0)
            return true;
        Level& level = _levels[_depth - 1];
        if (!level.object) {
            if (null && level.presized)
                unsize(level, lua_gettop(L) - 1);
            lua_rawseti(L, -2, level.next++);
        } else if (!level.keep) {
            lua_pop(L, level.keyInRun ? 1 : 2);
        } else if (level.keyInRun && !null) {
            // The run's next key, which was not pushed.
            if (level.presized)
                level.stores.push_back({level.key.text, level.key.length, level.key.number, false});
            lua_rawseti(L, -2, level.next++);
        } else {
            if (level.keyInRun) {
                // A null in the run: its key as every other member's.
                pushNumber(L, level.key.number);
                lua_insert(L, -2);
                if (level.presized)
                    unsize(level, lua_gettop(L) - 2);
            } else if (level.presized) {
                level.stores.push_back({level.key.text, level.key.length, level.key.number, null});
            }
            lua_rawset(L, -3);
        }
        return true;
    }

    // Records a number name with the one whose value stands so far.
    void meetNumberName(Level& level, double key, const char* s, size_t length) {
        if (!level.namesMapped) {
            for (const int64_t whole : level.wholeNames)
                level.numberNames.try_emplace(static_cast<double>(whole), std::to_string(whole));
            level.namesMapped = true;
        }
        std::string name(s, length);
        const auto [known, added] = level.numberNames.try_emplace(key, name);
        if (!added) {
            if (name.compare(known->second) < 0)
                level.keep = false;
            else
                known->second = std::move(name);
        }
    }

    // Pushes a number key; a presized object whose run it leaves goes plain.
    // A key that continues the run is not pushed: its value goes to the
    // array part by its index (see stored).
    void pushNumberKey(Level& level, double key) {
        const bool whole = std::trunc(key) == key;
        level.keyInRun = whole && key == static_cast<double>(level.next);
        level.keySlot = -1;
        if (level.presized && !level.keyInRun && whole)
            unsize(level, lua_gettop(L));
        level.key = {nullptr, 0, key, false};
        if (!level.keyInRun)
            pushNumber(L, key);
    }

    // A longer run than this makes its successor at the default size: a
    // wrong hint costs at most what the hinting table itself holds, and a
    // long table is cheap to grow once.
    static constexpr lua_Integer kLargestShapeHint = 1 << 16;

    // Where a name would be kept: a mix of its length and three of its bytes.
    static int nameSlot(const char* s, size_t length) {
        if (length == 0)
            return 0;
        const auto byte = [s](size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(s[i])); };
        const unsigned mixed = byte(0) * 7 + byte(length / 2) * 3 + byte(length - 1) + static_cast<unsigned>(length) * 29;
        return static_cast<int>((mixed ^ (mixed >> 6)) % kNameSlots);
    }

    // A name kept in a slot: its text where the parse read it (which stays
    // in place through the parse), its length, and the shape of the last
    // table stored under it.
    struct KeptName {
        const char* text = nullptr;
        size_t length = 0;
        Shape shape;
    };

    // Short texts are compared as two words (of 8 or 4 bytes, from the start
    // and to the end, overlapping), which a call to memcmp or a loop over
    // the bytes costs several times over; none is read past its end.
    template <class Word>
    static bool sameEnds(const char* a, const char* b, size_t length) {
        Word a0, b0, a1, b1;
        std::memcpy(&a0, a, sizeof(Word));
        std::memcpy(&b0, b, sizeof(Word));
        std::memcpy(&a1, a + length - sizeof(Word), sizeof(Word));
        std::memcpy(&b1, b + length - sizeof(Word), sizeof(Word));
        return ((a0 ^ b0) | (a1 ^ b1)) == 0;
    }
    static bool sameText(const char* kept, size_t keptLength, const char* s, size_t length) {
        if (keptLength != length || !kept)
            return false;
        if (length >= 8)
            return length <= 16 ? sameEnds<uint64_t>(kept, s, length) : std::memcmp(kept, s, length) == 0;
        if (length >= 4)
            return sameEnds<uint32_t>(kept, s, length);
        for (size_t i = 0; i < length; ++i)
            if (kept[i] != s[i])
                return false;
        return true;
    }
    static bool sameName(const KeptName& kept, const char* s, size_t length) {
        return sameText(kept.text, kept.length, s, length);
    }

    // A text value kept in a slot, as a name is, without a shape.
    struct KeptValue {
        const char* text = nullptr;
        size_t length = 0;
    };
    // Longer texts are not interned by Lua, and compare at more cost.
    static constexpr size_t kLongestKeptValue = 40;

    void pushText(const char* s, size_t length) {
        if (_valueSlots == 0 || length > kLongestKeptValue) {
            lua_pushlstring(L, s, length);
            return;
        }
        const int slot = nameSlot(s, length);
        KeptValue& kept = _keptValues[slot];
        if (sameText(kept.text, kept.length, s, length)) {
            lua_pushvalue(L, _valueSlots + slot);
            return;
        }
        lua_pushlstring(L, s, length);
        lua_pushvalue(L, -1);
        lua_replace(L, _valueSlots + slot);
        kept = {s, length};
    }

    lua_State* L;
    int _depth = 0;
    std::vector<Level> _levels;
    Shape _depthShapes[encoding::kMaxNestingDepth];
    int _nameSlots = 0;  // 0: names are not kept
    KeptName _kept[kNameSlots];
    int _valueSlots = 0;  // 0: values are not kept
    KeptValue _keptValues[kValueSlots];
};

bool LuaJsonBuilder::Name(const char* s, size_t length) {
    Level& level = _levels[_depth - 1];
    level.keep = true;
    ++level.members;
    int64_t whole = 0;
    if (canonicalWholeName(s, length, whole)) {
        if (level.namesMapped)
            meetNumberName(level, static_cast<double>(whole), s, length);
        else
            level.wholeNames.push_back(whole);
        pushNumberKey(level, static_cast<double>(whole));
        return true;
    }
    // A name kept from before is a text name: names that read as numbers are never kept.
    const int slot = nameSlot(s, length);
    KeptName& kept = _kept[slot];
    if (_nameSlots != 0 && sameName(kept, s, length)) {
        level.keyInRun = false;
        level.keySlot = slot;
        level.key = {s, length, 0, false};
        lua_pushvalue(L, _nameSlots + slot);
        return true;
    }
    std::optional<tree_var_t> number = keyTextNumber(s, length);
    if (!number) {
        // Only the same name again meets this key, and the later one stands.
        level.keyInRun = false;
        level.keySlot = -1;
        level.key = {s, length, 0, false};
        lua_pushlstring(L, s, length);
        if (_nameSlots != 0) {
            lua_pushvalue(L, -1);
            lua_replace(L, _nameSlots + slot);
            kept = {s, length, {}};
            level.keySlot = slot;
        }
        return true;
    }
    double key = 0;
    try {
        key = number->asNumber();
    } catch (const std::exception&) {
        fail();
        level.keep = false;
        level.keyInRun = false;
        level.keySlot = -1;
        lua_pushnil(L);
        return true;
    }
    meetNumberName(level, key, s, length);
    pushNumberKey(level, key);
    return true;
}

// One parse of a text: by the scanner, or by RapidJSON when the scanner
// could not finish.
struct ParseCall {
    const char* text;  // as the script gave it: the scanner reads it as it is
    size_t length;
    LuaJsonBuilder& builder;
    rapidjson::Reader* reader;  // null: by the scanner
    char* copy = nullptr;  // the reader's private copy, which it decodes strings into
    bool scanned = false;  // the scanner read the whole text
    rapidjson::ParseResult result{};
    std::exception_ptr failure{};
};

// Runs as a native call with the ParseCall as its one argument, so that a Lua
// error (memory) comes back as a status. The reader and builder live outside,
// and C++ exceptions are caught here so that they never cross Lua's frames.
int parseProtected(lua_State* L) {
    auto* call = static_cast<ParseCall*>(lua_touserdata(L, 1));
    // The slots of the names and values kept, below the tables being built.
    constexpr int kSlots = LuaJsonBuilder::kNameSlots + LuaJsonBuilder::kValueSlots;
    if (!lua_checkstack(L, kSlots + 3))
        luaL_error(L, "stack");
    lua_settop(L, 1 + kSlots);
    call->builder.keepNamesAt(2);
    call->builder.keepValuesAt(2 + LuaJsonBuilder::kNameSlots);
    try {
        if (!call->reader) {
            call->scanned = scanJson<encoding::kMaxNestingDepth>(call->text, call->length, call->builder);
            return call->scanned ? 1 : 0;
        }
        // In place: strings are decoded where they stand instead of being
        // copied out first. Offsets count in the text as before, every name
        // comes with its length (a NUL from an escape stays in it) and is
        // followed by a NUL, and numbers are left as they are written.
        rapidjson::InsituStringStream stream(call->copy);
        call->result = call->reader->Parse<kJsonParseFlags | rapidjson::kParseInsituFlag>(stream, call->builder);
    } catch (const std::exception&) {
        call->failure = std::current_exception();
        return 0;
    }
    return call->result.IsError() ? 0 : 1;
}

// Parses the text one way and leaves one value: the parsed one, else nil.
void parseOnce(lua_State* L, ParseCall& call) {
    const int status = LuaIntf::callNative(L, parseProtected, &call, 1);
    if (status != LUA_OK)
        throwReadFailure(L, status);
}

}  // namespace

// The text from which a parse runs with the collector paused.
constexpr size_t kPausedParseBytes = 64 * 1024;

int fromJSON(lua_State* L, const char* text) {
    if (!lua_checkstack(L, 3))
        encoding::failRead("stack");
    // Everything the parse makes stays reachable from the stack until it
    // returns, so a collection inside it frees none of it and only walks it
    // again: the generational collector's minor collections re-walked every
    // open table a record was stored into, and its major ones all that was
    // built so far each time the heap doubled. The collector takes up its
    // work after the call (an allocation that fails still collects). Its
    // restart leaves it owing a step at the next allocation, which walks what
    // the world keeps: worth it for a large text, whose parse would meet many
    // steps, not for the small ones a script reads one after another.
    const size_t length = std::strlen(text);
    std::optional<CollectorPause> pause;
    if (length >= kPausedParseBytes)
        pause.emplace(L);
    {
        // Well-formed text, nearly all of it, is read by the scanner. Where it
        // stops, whatever it built is dropped and RapidJSON reads the text
        // again, giving the exact error or the value.
        LuaJsonBuilder builder(L);
        ParseCall call{text, length, builder, nullptr};
        parseOnce(L, call);
        if (call.scanned) {
            if (builder.failure) {
                lua_pop(L, 1);
                return fromJSONThroughTree(L, text);
            }
            return 1;
        }
        lua_pop(L, 1);
        if (call.failure)
            std::rethrow_exception(call.failure);
    }
    std::string copy(text, length);
    rapidjson::Reader reader;
    LuaJsonBuilder builder(L);
    ParseCall call{text, length, builder, &reader, copy.data()};
    parseOnce(L, call);
    if (call.failure || builder.stopped) {
        lua_pop(L, 1);
        std::rethrow_exception(call.failure ? call.failure : builder.failure);
    }
    if (call.result.IsError()) {
        lua_pop(L, 1);
        return pushJsonParseFailure(L, call.result.Offset());
    }
    if (builder.failure) {
        lua_pop(L, 1);
        return fromJSONThroughTree(L, text);
    }
    return 1;
}

}  // namespace qm2
