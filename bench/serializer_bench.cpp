// Throughput of the compact binary value encoding and of the JSON bridge on a
// nested table of about 1 MB, against RapidJSON's own speed on the same JSON.
// The JSON rows run twice: on a state with the default allocator, and on one
// with a script world's block arena, which is what a game's call costs.
#include <benchmark/benchmark.h>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <lua.hpp>

#include <stdexcept>
#include <string>

#include "lua/script/json_lua.h"
#include "lua/script/json_tree_lua.h"
#include "lua/script/lua_serializer.h"
#include "lua/world/lua_block_arena.h"
#include "script/tree_codec.h"
#include "script/value_encoding.h"

namespace {

// One Lua state holding the test table in a global, built once.
struct Fixture {
    lua_State* L;
    std::string message;  // the table in the binary encoding
    std::string json;     // the table as JSON

    explicit Fixture(lua_State* state) : L(state) {
        luaL_openlibs(L);
        const char* build = R"(
            local players = {}
            for i = 1, 10000 do
                players[i] = {
                    id = i, name = 'player ' .. i, score = i * 1.25, active = i % 3 == 0,
                    history = {i, i + 1, i + 2, i * 7, -i},
                    place = {x = i / 10, y = -i / 20, zone = 'zone ' .. (i % 17)},
                    note = string.rep(string.char(65 + i % 26), 40 + i % 60),
                }
            end
            data = {players = players, title = 'nightly totals', version = 3}
        )";
        if (luaL_dostring(L, build) != LUA_OK)
            throw std::runtime_error(lua_tostring(L, -1));
        lua_getglobal(L, "data");
        message = qm2::serializeLua(L, -1, false);
        json = qm2::toJSON(L, -1, false);
        if (json != qm2::toJSONThroughTree(L, -1, false))
            throw std::runtime_error("the direct JSON text differs from the tree's");
        lua_pop(L, 1);
    }
    ~Fixture() { lua_close(L); }
};

Fixture& fixture() {
    static Fixture f(luaL_newstate());
    return f;
}

Fixture& arenaFixture() {
    static Fixture f(luaUnit::newPooledLuaState());
    return f;
}

void SerializeLua(benchmark::State& state) {
    Fixture& f = fixture();
    lua_getglobal(f.L, "data");
    for (auto _ : state)
        benchmark::DoNotOptimize(qm2::serializeLua(f.L, -1, false));
    lua_pop(f.L, 1);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.message.size()));
}
BENCHMARK(SerializeLua)->Unit(benchmark::kMillisecond);

void UnserializeLua(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        qm2::unserializeLuaPush(f.L, f.message);
        lua_pop(f.L, 1);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.message.size()));
}
BENCHMARK(UnserializeLua)->Unit(benchmark::kMillisecond);

void SerializeTree(benchmark::State& state) {
    Fixture& f = fixture();
    const qm2::tree_var_t tree = qm2::unserialize(f.message);
    for (auto _ : state)
        benchmark::DoNotOptimize(qm2::serialize(tree));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.message.size()));
}
BENCHMARK(SerializeTree)->Unit(benchmark::kMillisecond);

void UnserializeTree(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(qm2::unserialize(f.message));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.message.size()));
}
BENCHMARK(UnserializeTree)->Unit(benchmark::kMillisecond);

// JSON: the Lua side included, bytes counted as JSON text. The direct paths
// of the script functions, and the way through the value tree that they
// replaced (and are tested against), measured in the same run.
void encodeJson(benchmark::State& state, std::string (*encode)(lua_State*, int, bool), Fixture& f = fixture()) {
    lua_getglobal(f.L, "data");
    for (auto _ : state)
        benchmark::DoNotOptimize(encode(f.L, -1, false));
    lua_pop(f.L, 1);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.json.size()));
}

void decodeJson(benchmark::State& state, int (*decode)(lua_State*, const char*), Fixture& f = fixture()) {
    for (auto _ : state) {
        lua_settop(f.L, 0);
        decode(f.L, f.json.c_str());
    }
    lua_settop(f.L, 0);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.json.size()));
}

void ToJsonFromLua(benchmark::State& state) { encodeJson(state, qm2::toJSON); }
BENCHMARK(ToJsonFromLua)->Unit(benchmark::kMillisecond);
void FromJsonToLua(benchmark::State& state) { decodeJson(state, qm2::fromJSON); }
BENCHMARK(FromJsonToLua)->Unit(benchmark::kMillisecond);
void ToJsonThroughTree(benchmark::State& state) { encodeJson(state, qm2::toJSONThroughTree); }
BENCHMARK(ToJsonThroughTree)->Unit(benchmark::kMillisecond);
void FromJsonThroughTree(benchmark::State& state) { decodeJson(state, qm2::fromJSONThroughTree); }
BENCHMARK(FromJsonThroughTree)->Unit(benchmark::kMillisecond);
void ToJsonFromLuaArena(benchmark::State& state) { encodeJson(state, qm2::toJSON, arenaFixture()); }
BENCHMARK(ToJsonFromLuaArena)->Unit(benchmark::kMillisecond);
void FromJsonToLuaArena(benchmark::State& state) { decodeJson(state, qm2::fromJSON, arenaFixture()); }
BENCHMARK(FromJsonToLuaArena)->Unit(benchmark::kMillisecond);

// The floor of decoding: the same Lua values made from a document parsed
// beforehand, each table created at its final size, with no parsing, no
// number reading and no key rules beyond names of whole numbers becoming
// integer keys. What it costs is Lua's own work.
bool wholeName(const rapidjson::Value& name, lua_Integer& value) {
    const char* text = name.GetString();
    const rapidjson::SizeType length = name.GetStringLength();
    if (length == 0 || length > 15 || (text[0] == '0' && length > 1))
        return false;
    value = 0;
    for (rapidjson::SizeType i = 0; i < length; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

void pushDocumentValue(lua_State* L, const rapidjson::Value& value) {
    switch (value.GetType()) {
        case rapidjson::kNullType: lua_pushnil(L); break;
        case rapidjson::kFalseType: lua_pushboolean(L, 0); break;
        case rapidjson::kTrueType: lua_pushboolean(L, 1); break;
        case rapidjson::kStringType: lua_pushlstring(L, value.GetString(), value.GetStringLength()); break;
        case rapidjson::kNumberType:
            if (value.IsInt() && value.GetInt() >= qm2::encoding::kSmallIntegerMin &&
                value.GetInt() <= qm2::encoding::kSmallIntegerMax)
                lua_pushinteger(L, value.GetInt());
            else
                lua_pushnumber(L, value.GetDouble());
            break;
        case rapidjson::kArrayType: {
            lua_createtable(L, static_cast<int>(value.Size()), 0);
            lua_Integer index = 1;
            for (const rapidjson::Value& element : value.GetArray()) {
                pushDocumentValue(L, element);
                lua_rawseti(L, -2, index++);
            }
            break;
        }
        case rapidjson::kObjectType: {
            int run = 0;
            lua_Integer key = 0;
            for (const auto& member : value.GetObject())
                if (wholeName(member.name, key) && key == run + 1)
                    ++run;
            lua_createtable(L, run, static_cast<int>(value.MemberCount()) - run);
            for (const auto& member : value.GetObject()) {
                if (wholeName(member.name, key))
                    lua_pushinteger(L, key);
                else
                    lua_pushlstring(L, member.name.GetString(), member.name.GetStringLength());
                pushDocumentValue(L, member.value);
                lua_rawset(L, -3);
            }
            break;
        }
    }
}

void luaTablesFromDocument(benchmark::State& state, Fixture& f) {
    rapidjson::Document document;
    document.Parse(f.json.c_str());
    for (auto _ : state) {
        lua_settop(f.L, 0);
        pushDocumentValue(f.L, document);
    }
    lua_settop(f.L, 0);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.json.size()));
}
void LuaTablesFromDocument(benchmark::State& state) { luaTablesFromDocument(state, fixture()); }
BENCHMARK(LuaTablesFromDocument)->Unit(benchmark::kMillisecond);
void LuaTablesFromDocumentArena(benchmark::State& state) { luaTablesFromDocument(state, arenaFixture()); }
BENCHMARK(LuaTablesFromDocumentArena)->Unit(benchmark::kMillisecond);

// RapidJSON alone on the same text: writing a parsed document, and parsing.
void RapidJsonWrite(benchmark::State& state) {
    Fixture& f = fixture();
    rapidjson::Document document;
    document.Parse(f.json.c_str());
    for (auto _ : state) {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        document.Accept(writer);
        benchmark::DoNotOptimize(buffer.GetString());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.json.size()));
}
BENCHMARK(RapidJsonWrite)->Unit(benchmark::kMillisecond);

void RapidJsonParse(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        rapidjson::Document document;
        document.Parse(f.json.c_str());
        benchmark::DoNotOptimize(document.IsObject());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.json.size()));
}
BENCHMARK(RapidJsonParse)->Unit(benchmark::kMillisecond);

// One small value written while the state keeps N tables in a list it
// appends to, in the generational mode of a script world: a write's cost
// must not grow with what the state keeps (a script thread's send, which
// writes its argument so, once cost 15 to 25 times more with 160,000 kept).
void WriteWhileKeeping(benchmark::State& state) {
    lua_State* L = luaUnit::newPooledLuaState();
    luaL_openlibs(L);
    lua_gc(L, LUA_GCGEN, 0, 0);
    const std::string build = "kept = {} for i = 1, " + std::to_string(state.range(0)) + " do kept[i] = {i} end";
    if (luaL_dostring(L, build.c_str()) != LUA_OK)
        throw std::runtime_error(lua_tostring(L, -1));
    lua_getglobal(L, "kept");
    const int kept = lua_gettop(L);
    lua_Integer next = state.range(0);
    for (auto _ : state) {
        // The list is written into, as a script keeps each query it sends.
        lua_createtable(L, 1, 0);
        lua_rawseti(L, kept, ++next);
        lua_pushinteger(L, next);
        benchmark::DoNotOptimize(qm2::serializeLua(L, -1, false));
        lua_pop(L, 1);
    }
    lua_close(L);
}
BENCHMARK(WriteWhileKeeping)->Arg(0)->Arg(160000)->Unit(benchmark::kMicrosecond);

}  // namespace
