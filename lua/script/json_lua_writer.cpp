// toJSON's direct path: the JSON text written straight from the Lua values.
// It takes the values that JSON data is made of: tables reached once each,
// keys that are texts, whole numbers up to 2^53 or numbers with a fraction,
// and at most 200 levels. Anything else (a shared or cyclic table, boolean or
// table keys, keys that could meet in one JSON name, values that fail) is
// handed to the way through the value tree, which knows what becomes of it.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "lua/script/json_lua.h"
#include "lua/script/lua_number_key.h"
#include "lua/script/json_tree_lua.h"
#include "lua/script/visited_tables.h"
#include "script/json_tree.h"
#include "script/tree_var.h"
#include "script/value_encoding.h"

namespace qm2 {

namespace {

constexpr double kTwoTo53 = 9007199254740992.0;
constexpr lua_Integer kTwoTo53Integer = lua_Integer(1) << 53;

// Thrown inside the writer when the value needs the way through the tree.
struct NeedsTree {};

// What a byte becomes in a JSON text: 0 itself, 'u' \u00XX, else a
// backslash and that letter.
constexpr std::array<char, 256> jsonEscapes() {
    std::array<char, 256> table{};
    for (int c = 0; c < 0x20; ++c)
        table[size_t(c)] = 'u';
    table['\b'] = 'b';
    table['\t'] = 't';
    table['\n'] = 'n';
    table['\f'] = 'f';
    table['\r'] = 'r';
    table['"'] = '"';
    table['\\'] = '\\';
    return table;
}

// The compact text exactly as RapidJSON's Writer writes it (the same escapes,
// the same shortest form of doubles), for the only shapes the Lua writer
// makes: objects whose members are a key and a value. It keeps no stack of
// levels and copies the runs of a text that need no escape whole.
class CompactJsonWriter {
public:
    explicit CompactJsonWriter(detail::Json_OutputStringStream& out) : _out(out) {}

    void Null() { fixed("null"); }
    void Bool(bool b) { b ? fixed("true") : fixed("false"); }
    void Int64(int64_t i) {
        char* at = _out.Claim(24);
        _out.Commit(size_t(std::to_chars(at, at + 24, i).ptr - at));
    }
    void Double(double d) {
        char* at = _out.Claim(32);
        _out.Commit(size_t(rapidjson::internal::dtoa(d, at, kMaxDecimalPlaces) - at));
    }
    void String(const char* text, rapidjson::SizeType length) { writeString(0, text, length, 0); }
    void Key(const char* text, rapidjson::SizeType length, bool) {
        writeString(_first ? 0 : ',', text, length, ':');
        _first = false;
    }
    // A name whose text needs no escape check: a whole number's digits.
    void IntegerKey(lua_Integer key) {
        char* const start = _out.Claim(28);
        char* at = start;
        if (!_first)
            *at++ = ',';
        *at++ = '"';
        at = std::to_chars(at, start + 25, key).ptr;
        *at++ = '"';
        *at++ = ':';
        _out.Commit(static_cast<size_t>(at - start));
        _first = false;
    }
    // Pieces are followed by this many bytes that may be read.
    static constexpr size_t kPiecePadding = 16;
    // A name written before into a piece: the comma, the quoted and escaped
    // name and the colon (the comma left out before an object's first).
    // Short ones, most names, are copied as a block of a fixed size.
    void KeyPiece(std::string_view piece) {
        const size_t skip = _first ? 1 : 0;
        const char* from = piece.data() + skip;
        const size_t length = piece.size() - skip;
        _first = false;
        if (length <= kPiecePadding) {
            std::memcpy(_out.Claim(kPiecePadding), from, kPiecePadding);
            _out.Commit(length);
            return;
        }
        _out.Append(from, length);
    }
    // The piece of a name, added to pieces.
    static void appendPiece(std::string& pieces, std::string_view name) {
        const size_t start = pieces.size();
        pieces.resize(start + name.size() * 6 + 4);
        char* at = pieces.data() + start;
        *at++ = ',';
        *at++ = '"';
        at = escaped(at, name.data(), name.size());
        *at++ = '"';
        *at++ = ':';
        pieces.resize(static_cast<size_t>(at - pieces.data()));
    }
    void StartObject() {
        fixed("{");
        _first = true;
    }
    void EndObject() {
        fixed("}");
        _first = false;
    }

private:
    // A piece of a length known here, copied as one block (a call for a
    // copy of one to five bytes cost more than the copy).
    template <size_t N>
    void fixed(const char (&piece)[N]) {
        std::memcpy(_out.Claim(N - 1), piece, N - 1);
        _out.Commit(N - 1);
    }

    static constexpr int kMaxDecimalPlaces = 324;  // RapidJSON's default: every digit

    // Texts up to this long (names, most values) are written in one room
    // claimed for their longest escaped form, byte by byte.
    static constexpr size_t kShortText = 64;

    static constexpr std::array<char, 256> kEscapes = jsonEscapes();
    static constexpr char kHex[] = "0123456789ABCDEF";

    // The quoted text, with the byte before and after it when not 0.
    void writeString(char before, const char* text, size_t length, char after) {
        if (length <= kShortText) {
            char* const start = _out.Claim(length * 6 + 4);
            char* at = start;
            if (before != 0)
                *at++ = before;
            *at++ = '"';
            at = escaped(at, text, length);
            *at++ = '"';
            if (after != 0)
                *at++ = after;
            _out.Commit(static_cast<size_t>(at - start));
            return;
        }
        if (before != 0)
            _out.Append(&before, 1);
        _out.Append("\"", 1);
        size_t run = 0;
        for (size_t i = 0; i < length; ++i) {
            const auto byte = static_cast<unsigned char>(text[i]);
            const char escape = kEscapes[byte];
            if (escape == 0)
                continue;
            _out.Append(text + run, i - run);
            run = i + 1;
            const char sequence[] = {'\\', escape, '0', '0', kHex[byte >> 4], kHex[byte & 0xF]};
            _out.Append(sequence, escape == 'u' ? 6 : 2);
        }
        _out.Append(text + run, length - run);
        _out.Append("\"", 1);
        if (after != 0)
            _out.Append(&after, 1);
    }

    // Writes the text's bytes with their escapes at `at` (room for six
    // bytes each) and returns the end.
    static char* escaped(char* at, const char* text, size_t length) {
        for (size_t i = 0; i < length; ++i) {
            const auto byte = static_cast<unsigned char>(text[i]);
            const char escape = kEscapes[byte];
            if (escape == 0) {
                *at++ = static_cast<char>(byte);
                continue;
            }
            *at++ = '\\';
            *at++ = escape;
            if (escape == 'u') {
                *at++ = '0';
                *at++ = '0';
                *at++ = kHex[byte >> 4];
                *at++ = kHex[byte & 0xF];
            }
        }
        return at;
    }

    detail::Json_OutputStringStream& _out;
    bool _first = true;
};

// A key and the stack index where its value waits.
struct NumberEntry {
    NumberKey key;  // here whole ones are up to 2^53 in magnitude
    int value;
};
struct TextEntry {
    std::string_view key;
    int value;
};

struct KeyLists {
    std::vector<NumberEntry> numbers;
    std::vector<TextEntry> texts;
    // The text keys of the last table at this depth that had any, as the
    // table listed them, and the order that sorts them. Records of one shape
    // list the same interned strings in the same order, so their sort is
    // done once; a table without text keys between them (a record's list
    // beside its place) leaves them be.
    std::vector<std::string_view> listed;
    std::vector<uint32_t> order;
    // The compact writer's pieces of those names in sorted order (comma,
    // quoted and escaped name, colon), made once for them too: pieceEnds[i]
    // ends the i-th. Empty until the first table of their shape is written.
    std::string pieces;
    std::vector<uint32_t> pieceEnds;
};

// What a thread's writers keep from text to text: the key lists of each
// level and the set of tables reached, at the size the largest text so far
// needed, so that a text like the last one is written without growing them
// (and faulting their memory in) again.
struct WriterRoom {
    std::vector<std::unique_ptr<KeyLists>> keyLists;
    VisitedTables tables;

    // Before a text: no table reached yet, and no kept sort order, whose
    // strings (compared by address) may be gone since the last text.
    void startText() {
        tables.clear();
        for (const std::unique_ptr<KeyLists>& keys : keyLists) {
            keys->listed.clear();
            keys->order.clear();
            keys->pieces.clear();
            keys->pieceEnds.clear();
        }
    }
};

template <class Writer>
class LuaJsonWriter {
    // The compact writer takes names as pieces made once and whole numbers
    // without an escape check; RapidJSON's pretty writer takes every name
    // as a text.
    static constexpr bool kCompact = std::is_same_v<Writer, CompactJsonWriter>;

public:
    LuaJsonWriter(lua_State* L, Writer& writer, WriterRoom& room) : L(L), _writer(writer), _room(room) {}

    void write(int index, bool strict) {
        switch (lua_type(L, index)) {
            case LUA_TNIL: _writer.Null(); break;
            case LUA_TBOOLEAN: _writer.Bool(lua_toboolean(L, index) != 0); break;
            case LUA_TNUMBER: writeNumber(index); break;
            case LUA_TSTRING: {
                size_t length = 0;
                const char* text = lua_tolstring(L, index, &length);
                _writer.String(text, checkedLength(length));
                break;
            }
            case LUA_TTABLE: writeTable(index, strict); break;
            default:
                // Functions, userdata, threads and no value: null where
                // lenient, a failure in a table's run of keys 1, 2, 3 ...
                if (strict)
                    throw NeedsTree();
                _writer.Null();
                break;
        }
    }

private:
    // Every number travels as a double; whole ones up to 2^53 are integers
    // in the text, those that JSON cannot hold are null.
    void writeNumber(int index) {
        // Most numbers are whole and small: one call finds them (a float
        // with a whole value is written as that integer all the same).
        int whole = 0;
        const lua_Integer integer = lua_tointegerx(L, index, &whole);
        if (whole && integer >= -kTwoTo53Integer && integer <= kTwoTo53Integer) {
            _writer.Int64(static_cast<int64_t>(integer));
            return;
        }
        const double number = lua_isinteger(L, index) ? static_cast<double>(lua_tointeger(L, index))
                                                      : static_cast<double>(lua_tonumber(L, index));
        if (std::trunc(number) == number && std::fabs(number) <= kTwoTo53)
            _writer.Int64(static_cast<int64_t>(number));
        else if (std::isfinite(number))
            _writer.Double(number);
        else
            _writer.Null();
    }

    static rapidjson::SizeType checkedLength(size_t length) {
        if (length > std::numeric_limits<rapidjson::SizeType>::max())
            throw NeedsTree();
        return static_cast<rapidjson::SizeType>(length);
    }

    // The order that sorts the text keys: that of the last table at this
    // depth with text keys when it listed the same strings (by address: the
    // strings of the tables being written stay alive) in the same order.
    static const std::vector<uint32_t>& textOrder(KeyLists& keys) {
        const std::vector<TextEntry>& texts = keys.texts;
        const bool same = texts.size() == keys.listed.size() &&
                          std::equal(texts.begin(), texts.end(), keys.listed.begin(),
                                     [](const TextEntry& a, std::string_view b) {
                                         return a.key.data() == b.data() && a.key.size() == b.size();
                                     });
        if (!same) {
            keys.listed.clear();
            keys.order.clear();
            keys.pieces.clear();
            keys.pieceEnds.clear();
            for (const TextEntry& entry : texts) {
                keys.order.push_back(static_cast<uint32_t>(keys.listed.size()));
                keys.listed.push_back(entry.key);
            }
            std::sort(keys.order.begin(), keys.order.end(),
                      [&](uint32_t a, uint32_t b) { return keys.listed[a] < keys.listed[b]; });
        }
        return keys.order;
    }

    // The pieces of the sorted names, made when first needed, and the
    // padding the writer may read past the last.
    static void makePieces(KeyLists& keys) {
        for (const uint32_t index : keys.order) {
            const std::string_view name = keys.listed[index];
            checkedLength(name.size());
            CompactJsonWriter::appendPiece(keys.pieces, name);
            keys.pieceEnds.push_back(static_cast<uint32_t>(keys.pieces.size()));
        }
        keys.pieces.append(CompactJsonWriter::kPiecePadding, '\0');
    }

    // One set of lists per level, reused from table to table; behind
    // pointers so that a deeper level leaves the references above it valid.
    KeyLists& keyLists(size_t level) {
        while (_room.keyLists.size() <= level)
            _room.keyLists.push_back(std::make_unique<KeyLists>());
        return *_room.keyLists[level];
    }

    // Room on the stack is asked for in steps of kStackStep keys, with the
    // slots that lua_next needs above them: for the first step by
    // writeTable, for the others as the keys come.
    static constexpr int kStackStep = 32;
    static constexpr int kFirstRoom = 2 * kStackStep + 6;

    // Lists the table's keys with the stack slots where their values wait,
    // in the order the table lists them; false when the stack has no room.
    // With two slots per key, each key leaves its value and a copy of itself
    // (the copy is what lua_next takes next; copying costs less than moving
    // the value below the key), so the i-th value waits at base + 2 + 2i;
    // with one, the value is moved below the key, to base + 1 + i.
    template <int slotsPerKey>
    bool listEntries(int table, int base, KeyLists& keys) {
        int room = kStackStep;
        int value = base;
        lua_pushnil(L);
        while (lua_next(L, table) != 0) {
            if (room-- == 0) {
                if (!lua_checkstack(L, slotsPerKey * kStackStep + 4))
                    return false;
                room = kStackStep - 1;
            }
            value += slotsPerKey;
            if constexpr (slotsPerKey == 2)
                lua_pushvalue(L, -2);
            else
                lua_insert(L, -2);
            switch (lua_type(L, -1)) {
                case LUA_TSTRING: {
                    size_t length = 0;
                    const char* text = lua_tolstring(L, -1, &length);
                    keys.texts.push_back({{text, length}, value});
                    break;
                }
                case LUA_TNUMBER: {
                    // Lua keeps a float key with a whole value in the
                    // integers' range as that integer: only floats beyond it
                    // and those with a fraction remain floats.
                    int whole = 0;
                    const lua_Integer key = lua_tointegerx(L, -1, &whole);
                    if (whole) {
                        if (key < -kTwoTo53Integer || key > kTwoTo53Integer)
                            throw NeedsTree();  // may meet another key in one double
                        keys.numbers.push_back({{true, key, 0}, value});
                        break;
                    }
                    const double number = lua_tonumber(L, -1);
                    if (std::trunc(number) == number)
                        throw NeedsTree();  // beyond the 64-bit integers, or infinite
                    keys.numbers.push_back({{false, 0, number}, value});
                    break;
                }
                default:
                    throw NeedsTree();  // booleans become the numbers 0 and 1; tables and the rest fail
            }
        }
        return true;
    }

    // A strict table holds data only, in every value; so does the run of
    // keys 1, 2, 3 ... of every table. The values wait on the stack, in the
    // order the table lists them, until the keys are sorted: looking them up
    // again costs more than keeping them.
    void writeTable(int table, bool strict) {
        if (_depth >= encoding::kMaxNestingDepth || !lua_checkstack(L, kFirstRoom))
            throw NeedsTree();
        if (!_room.tables.insert(lua_topointer(L, table)))
            throw NeedsTree();  // reached twice: shared, or a cycle
        KeyLists& keys = keyLists(static_cast<size_t>(_depth));
        ++_depth;
        std::vector<NumberEntry>& numbers = keys.numbers;
        std::vector<TextEntry>& texts = keys.texts;
        numbers.clear();
        texts.clear();
        const int base = lua_gettop(L);
        // A table too long for its keys' copies on the stack is listed again
        // with one slot per key; one too long for that goes the way through
        // the tree.
        if (!listEntries<2>(table, base, keys)) {
            lua_settop(L, base);
            numbers.clear();
            texts.clear();
            if (!listEntries<1>(table, base, keys))
                throw NeedsTree();
        }
        // A sequence lists its keys in order already.
        const auto byNumber = [](const NumberEntry& a, const NumberEntry& b) {
            return a.key.asDouble() < b.key.asDouble();
        };
        if (!std::is_sorted(numbers.begin(), numbers.end(), byNumber))
            std::sort(numbers.begin(), numbers.end(), byNumber);

        // The keys 1, 2, 3 ... in one run hold values that must be data.
        lua_Integer run = 0;
        for (const NumberEntry& entry : numbers) {
            if (!entry.key.isInteger || entry.key.integer < 1)
                continue;
            if (entry.key.integer != run + 1)
                break;
            run = entry.key.integer;
        }
        _writer.StartObject();
        for (const NumberEntry& entry : numbers) {
            const NumberKey& key = entry.key;
            if (key.isInteger) {
                if constexpr (kCompact) {
                    _writer.IntegerKey(key.integer);
                } else {
                    char digits[24];
                    const char* end = std::to_chars(digits, digits + sizeof digits, key.integer).ptr;
                    _writer.Key(digits, static_cast<rapidjson::SizeType>(end - digits), true);
                }
            } else {
                const std::string text = streamText(key.number);
                _writer.Key(text.data(), static_cast<rapidjson::SizeType>(text.size()), true);
            }
            write(entry.value, strict || (key.isInteger && key.integer >= 1 && key.integer <= run));
        }
        if (!texts.empty()) {
            const std::vector<uint32_t>& order = textOrder(keys);
            if constexpr (kCompact) {
                if (keys.pieceEnds.empty())
                    makePieces(keys);
                uint32_t start = 0;
                for (size_t i = 0; i < order.size(); ++i) {
                    const uint32_t end = keys.pieceEnds[i];
                    _writer.KeyPiece(std::string_view(keys.pieces.data() + start, end - start));
                    start = end;
                    write(texts[order[i]].value, strict);
                }
            } else {
                for (const uint32_t index : order) {
                    const TextEntry& entry = texts[index];
                    _writer.Key(entry.key.data(), checkedLength(entry.key.size()), true);
                    write(entry.value, strict);
                }
            }
        }
        _writer.EndObject();
        lua_settop(L, base);
        --_depth;
    }

    lua_State* L;
    Writer& _writer;
    WriterRoom& _room;
    int _depth = 0;
};

template <class Writer>
void writeDirect(lua_State* L, int index, Writer& writer) {
    // Nothing written here runs Lua code, so no second text is written
    // through the thread's room while one is.
    thread_local WriterRoom room;
    room.startText();
    LuaJsonWriter<Writer>(L, writer, room).write(index, false);
}

}  // namespace

namespace {

// The direct text of the value into stream; false, with the stack as it was
// and the stream empty, when the value needs the way through the tree.
//
// The collector is left running. The walk calls only Lua functions that
// never step it (they read values and tables and push copies; lua_checkstack
// only grows the stack), so no finalizer runs in it, and each string it
// holds a view of stays reachable: a value on the stack or a key of a table
// there. Stopping and restarting the collector around the walk would take
// away the allowance the last collection gave (a restart leaves none): the
// text's own string then stepped it, and calls in a row ran whole cycles
// through every object of the world.
bool writeText(lua_State* L, int absolute, bool pretty, detail::Json_OutputStringStream& stream) {
    const int top = lua_gettop(L);
    try {
        if (pretty) {
            JsonPrettyWriter writer(stream);
            writer.SetIndent(' ', 4);
            writeDirect(L, absolute, writer);
        } else {
            CompactJsonWriter writer(stream);
            writeDirect(L, absolute, writer);
        }
        return true;
    } catch (const NeedsTree&) {
        lua_settop(L, top);
        stream.clear();
    }
    return false;
}

// Room above this is given back after each text; below it a thread keeps it.
constexpr size_t kKeptTextRoom = size_t(16) << 20;

}  // namespace

std::string toJSON(lua_State* L, int index, bool pretty) {
    const int absolute = lua_absindex(L, index);
    detail::Json_OutputStringStream stream;
    if (writeText(L, absolute, pretty, stream))
        return stream.take();
    return toJSONThroughTree(L, absolute, pretty);
}

void pushJSON(lua_State* L, int index, bool pretty) {
    const int absolute = lua_absindex(L, index);
    // The room of the thread's last text, so that a text of a size met
    // before is written without growing (and faulting in) a new buffer, and
    // copied once, into its Lua string. Nothing written here runs Lua code,
    // so no second text is written into it while one is.
    thread_local detail::Json_OutputStringStream kept;
    kept.clear();
    if (writeText(L, absolute, pretty, kept)) {
        lua_pushlstring(L, kept.data(), kept.size());
        if (kept.capacity() > kKeptTextRoom)
            kept.release();
        return;
    }
    const std::string text = toJSONThroughTree(L, absolute, pretty);
    lua_pushlstring(L, text.data(), text.size());
}

}  // namespace qm2
