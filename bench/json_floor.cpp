#include "bench/json_floor.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "lua/script/json_lua.h"
#include "lua/script/lua_call_guards.h"
#include "script/json_scanner.h"
#include "script/value_encoding.h"

namespace bench_json {

namespace {

// One step of a build: a value, or a table's opening or closing, with where
// it is stored in the open table (or not at all, for the outermost value).
struct Step {
    enum What : uint8_t { Open, Close, Text, Slot, Integer, Number, True, False, Null };
    enum Store : uint8_t { Top, ByKey, ByIndex };
    What what = Null;
    Store store = Top;
    uint16_t key = 0;  // ByKey: the slot of the name
    uint32_t index = 0;  // ByIndex: the array index
    union {
        struct {
            uint32_t offset, length;  // Text: the bytes in the kept text
        } text;
        struct {
            uint32_t arrayPart, hashPart;  // Open: the table's final sizes
        } sizes;
        uint32_t slot;  // Slot: the slot of the repeated text
        lua_Integer integer;
        double number;
    };
    Step() : integer(0) {}
};

// Texts that occur more than once (every name, the repeated values) are made
// once before a build, in this many stack slots at most.
constexpr size_t kMostSlots = 4096;

// The events of the terminal's scanner made into steps, in the order the
// terminal's reader builds them.
class StepRecorder {
public:
    StepRecorder(std::string_view text, std::vector<Step>& steps, std::vector<std::string_view>& slots)
        : _text(text.data()), _length(text.size()), _steps(steps), _slots(slots) {}

    bool failed = false;

    bool Null() { return value(Step::Null); }
    bool Bool(bool b) { return value(b ? Step::True : Step::False); }
    bool Integer(int64_t integer) { return number(static_cast<double>(integer)); }
    bool Double(double d) { return number(d); }
    bool RawNumber(const char*, size_t) { return fail(); }
    bool String(const char* s, size_t n) {
        if (!inText(s))
            return fail();
        Step& step = add(Step::Text);
        step.text = {static_cast<uint32_t>(s - _text), static_cast<uint32_t>(n)};
        _texts[std::string_view(s, n)].push_back(_steps.size() - 1);
        return true;
    }
    bool Name(const char* s, size_t n) {
        if (!inText(s))
            return fail();
        Open& open = _open.back();
        // A name of the run 1, 2, 3 ... goes to the array part, as the
        // terminal's reader stores it; other whole-number names it keeps as
        // numbers, which the floor does not take.
        const std::string_view name(s, n);
        if (!name.empty() && name.find_first_not_of("0123456789") == std::string_view::npos) {
            if (name != std::to_string(open.next))
                return fail();
            _pending = {Step::ByIndex, 0, static_cast<uint32_t>(open.next++)};
            ++open.arrayPart;
            return true;
        }
        const auto [known, added] = _names.try_emplace(name, static_cast<uint16_t>(_slots.size()));
        if (added) {
            if (_slots.size() == kMostSlots)
                return fail();
            _slots.push_back(name);
        }
        _pending = {Step::ByKey, known->second, 0};
        ++open.hashPart;
        return true;
    }
    bool StartObject() { return start(false); }
    bool StartArray() { return start(true); }
    bool EndObject() { return end(); }
    bool EndArray() { return end(); }

    // Repeated texts among the values go to slots too.
    void slotRepeatedTexts() {
        for (const auto& [text, uses] : _texts) {
            if (uses.size() < 2 || _slots.size() == kMostSlots)
                continue;
            const auto slot = static_cast<uint32_t>(_slots.size());
            _slots.push_back(text);
            for (const size_t use : uses) {
                _steps[use].what = Step::Slot;
                _steps[use].slot = slot;
            }
        }
    }

private:
    struct Pending {
        Step::Store store = Step::Top;
        uint16_t key = 0;
        uint32_t index = 0;
    };
    struct Open {
        size_t step;  // its Open step
        lua_Integer next = 1;
        uint32_t arrayPart = 0;
        uint32_t hashPart = 0;
        bool array = false;
    };

    // A string with escapes is decoded outside the text, where it does not
    // stay: the floor takes none.
    bool inText(const char* s) const { return s >= _text && s < _text + _length; }

    bool fail() {
        failed = true;
        return false;
    }

    Step& add(Step::What what) {
        Step& step = _steps.emplace_back();
        step.what = what;
        step.store = _pending.store;
        step.key = _pending.key;
        step.index = _pending.index;
        if (!_open.empty() && _open.back().array) {
            // An array's elements go to its array part one after another.
            Open& open = _open.back();
            step.store = Step::ByIndex;
            step.index = static_cast<uint32_t>(open.next++);
            ++open.arrayPart;
        }
        _pending = {};
        return step;
    }

    bool value(Step::What what) {
        add(what);
        return true;
    }

    // As the terminal's reader pushes numbers: whole ones of the compact
    // encoding's one-byte forms as integers, all others as floats.
    bool number(double d) {
        const bool small = d >= qm2::encoding::kSmallIntegerMin && d <= qm2::encoding::kSmallIntegerMax &&
                           std::trunc(d) == d;
        Step& step = add(small ? Step::Integer : Step::Number);
        if (small)
            step.integer = static_cast<lua_Integer>(d);
        else
            step.number = d;
        return true;
    }

    bool start(bool array) {
        add(Step::Open);
        Open open{};
        open.step = _steps.size() - 1;
        open.array = array;
        _open.push_back(open);
        return true;
    }

    bool end() {
        const Open open = _open.back();
        _open.pop_back();
        Step& opened = _steps[open.step];
        opened.sizes = {open.arrayPart, open.hashPart};
        Step& closed = _steps.emplace_back();
        closed.what = Step::Close;
        closed.store = opened.store;
        closed.key = opened.key;
        closed.index = opened.index;
        return true;
    }

    const char* _text;
    size_t _length;
    std::vector<Step>& _steps;
    std::vector<std::string_view>& _slots;
    std::vector<Open> _open;
    Pending _pending;
    std::unordered_map<std::string_view, uint16_t> _names;
    std::unordered_map<std::string_view, std::vector<size_t>> _texts;
};

// What the floor keeps from its first toJSON: the text (where the steps'
// texts are), the steps and the slots' texts.
struct Kept {
    std::string text;
    std::vector<Step> steps;
    std::vector<std::string_view> slots;
};

Kept& kept() {
    static Kept kept;
    return kept;
}

// Reads every key and value of the table at the index and of the tables in
// it, as any writer must.
void walk(lua_State* L, int table) {
    lua_pushnil(L);
    while (lua_next(L, table) != 0) {
        size_t length = 0;
        if (lua_type(L, -2) == LUA_TSTRING)
            lua_tolstring(L, -2, &length);
        else
            lua_tointegerx(L, -2, nullptr);
        switch (lua_type(L, -1)) {
            case LUA_TSTRING: lua_tolstring(L, -1, &length); break;
            case LUA_TNUMBER: lua_tointegerx(L, -1, nullptr); break;
            case LUA_TBOOLEAN: lua_toboolean(L, -1); break;
            case LUA_TTABLE:
                if (!lua_checkstack(L, 3))
                    luaL_error(L, "floor: nested too deep");
                walk(L, lua_gettop(L));
                break;
            default: break;
        }
        lua_pop(L, 1);
    }
}

// The floor's encode proper: the walk and the text's new string (kept out of
// line: the instruction counts take it alone).
[[gnu::noinline]] int writeFloor(lua_State* L) {
    const std::string& text = kept().text;
    if (lua_type(L, 1) == LUA_TTABLE)
        walk(L, 1);
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

int floorToJSON(lua_State* L) {
    Kept& k = kept();
    if (k.text.empty()) {
        k.text = qm2::toJSON(L, 1, false);
        StepRecorder recorder(k.text, k.steps, k.slots);
        if (!qm2::scanJson<qm2::encoding::kMaxNestingDepth>(k.text.data(), k.text.size(), recorder) ||
            recorder.failed)
            return luaL_error(L, "floor: the text holds what the floor does not build");
        recorder.slotRepeatedTexts();
    }
    return writeFloor(L);
}

int floorFromJSON(lua_State* L) {
    const Kept& k = kept();
    size_t length = 0;
    luaL_checklstring(L, 1, &length);
    if (k.steps.empty() || length != k.text.size())
        return luaL_error(L, "floor: fromJSON takes the text of the floor's toJSON");
    const int slots = static_cast<int>(k.slots.size());
    if (!lua_checkstack(L, slots + qm2::encoding::kMaxNestingDepth * 2 + 8))
        return luaL_error(L, "floor: stack");
    // As the terminal's reader: a collection inside could free nothing it made.
    qm2::CollectorPause pause(L);
    const int base = lua_gettop(L) + 1;
    for (const std::string_view text : k.slots)
        lua_pushlstring(L, text.data(), text.size());
    const char* const texts = k.text.data();
    for (const Step& step : k.steps) {
        if (step.what == Step::Null)
            continue;  // nothing is stored for a null
        if (step.store == Step::ByKey && step.what != Step::Close)
            lua_pushvalue(L, base + step.key);
        switch (step.what) {
            case Step::Open: lua_createtable(L, int(step.sizes.arrayPart), int(step.sizes.hashPart)); continue;
            case Step::Close: break;
            case Step::Text: lua_pushlstring(L, texts + step.text.offset, step.text.length); break;
            case Step::Slot: lua_pushvalue(L, base + int(step.slot)); break;
            case Step::Integer: lua_pushinteger(L, step.integer); break;
            case Step::Number: lua_pushnumber(L, step.number); break;
            case Step::True: lua_pushboolean(L, 1); break;
            case Step::False: lua_pushboolean(L, 0); break;
            case Step::Null: break;
        }
        if (step.store == Step::ByKey)
            lua_rawset(L, -3);
        else if (step.store == Step::ByIndex)
            lua_rawseti(L, -2, step.index);
    }
    return 1;
}

}  // namespace

void setFloorFunctions(lua_State* L) {
    lua_pushcfunction(L, &floorToJSON);
    lua_setfield(L, -2, "toJSON");
    lua_pushcfunction(L, &floorFromJSON);
    lua_setfield(L, -2, "fromJSON");
}

}  // namespace bench_json
