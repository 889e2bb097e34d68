#include "lua/script/json_lua.h"

#include <cmath>
#include <exception>
#include <stdexcept>
#include <string_view>

#include "lua/kit/raw_api.h"
#include "lua/script/json_tree_lua.h"
#include "script/json_tree.h"
#include "script/tree_var.h"

namespace qm2 {

namespace {

// Passes a document on to the writer, with null in place of the numbers that
// JSON cannot hold: the parser turns some overlong numbers into infinities,
// and the writer would leave nothing in their place.
struct FiniteNumbers {
    JsonPrettyWriter& writer;

    bool Null() { return writer.Null(); }
    bool Bool(bool b) { return writer.Bool(b); }
    bool Int(int i) { return writer.Int(i); }
    bool Uint(unsigned u) { return writer.Uint(u); }
    bool Int64(int64_t i) { return writer.Int64(i); }
    bool Uint64(uint64_t u) { return writer.Uint64(u); }
    bool Double(double d) { return std::isfinite(d) ? writer.Double(d) : writer.Null(); }
    bool RawNumber(const char* s, rapidjson::SizeType n, bool copy) { return writer.RawNumber(s, n, copy); }
    bool String(const char* s, rapidjson::SizeType n, bool copy) { return writer.String(s, n, copy); }
    bool Key(const char* s, rapidjson::SizeType n, bool copy) { return writer.Key(s, n, copy); }
    bool StartObject() { return writer.StartObject(); }
    bool EndObject(rapidjson::SizeType n) { return writer.EndObject(n); }
    bool StartArray() { return writer.StartArray(); }
    bool EndArray(rapidjson::SizeType n) { return writer.EndArray(n); }
};

}  // namespace

bool json_pretty(const char* text, std::string& pretty, size_t& errorOffset) {
    rapidjson::Document document;
    if (!parseJson(text, document, errorOffset))
        return false;
    detail::Json_OutputStringStream stream;
    JsonPrettyWriter writer(stream);
    writer.SetIndent(' ', 4);
    FiniteNumbers handler{writer};
    document.Accept(handler);
    pretty = stream.take();
    return true;
}

// The errors of the three carry the exception's text alone, without a position.

int luaToJSON(lua_State* L) {
    return LuaIntf::guardedCall(L, LuaIntf::ErrorAt::Text, [](lua_State* L) {
        pushJSON(L, 1, lua_toboolean(L, 2) != 0);
        return 1;
    });
}

int luaFromJSON(lua_State* L) {
    const char* text = luaL_checkstring(L, 1);
    return LuaIntf::guardedCall(L, LuaIntf::ErrorAt::Text, [text](lua_State* L) {
        try {
            return fromJSON(L, text);
        } catch (const tree_var_cast_error& error) {
            // The value tree's own word for it names neither the call nor what it takes.
            if (std::string_view(error.what()) == "numeric cast")
                throw std::range_error(kFromJsonInexactInteger);
            throw;
        }
    });
}

int luaJsonPretty(lua_State* L) {
    const char* text = luaL_checkstring(L, 1);
    return LuaIntf::guardedCall(L, LuaIntf::ErrorAt::Text, [text](lua_State* L) {
        std::string pretty;
        size_t offset = 0;
        if (!json_pretty(text, pretty, offset))
            return pushJsonParseFailure(L, offset);
        lua_pushlstring(L, pretty.data(), pretty.size());
        return 1;
    });
}

}  // namespace qm2
