/*
 * Converts Lua values to JSON text and back, with an encoded byte message as the only link between
 * the Lua stack and the value tree.
 */
#include "lua/script/json_tree_lua.h"

#include "lua/script/lua_serializer.h"
#include "script/json_tree.h"
#include "script/tree_codec.h"

namespace qm2 {

std::string toJSONThroughTree(lua_State* L, int index, bool pretty) {
    // Lenient: values JSON cannot hold become null where the encoding allows it.
    const std::string bytes = serializeLua(L, index, true);
    return treeToJsonText(unserialize(bytes), pretty);
}

int pushJsonParseFailure(lua_State* L, size_t offset) {
    const std::string message = "json parse error pos=" + std::to_string(offset);
    // Nil goes below the message, so a script receives nil first and the text second.
    lua_pushnil(L);
    lua_pushlstring(L, message.data(), message.size());
    return 2;
}

int fromJSONThroughTree(lua_State* L, const char* text) {
    rapidjson::Document document;
    size_t offset = 0;
    if (!parseJson(text, document, offset))
        return pushJsonParseFailure(L, offset);
    const std::string bytes = serialize(jsonToTree(document));
    // Leaves exactly one value on success and throws otherwise, so the returned count of 1 holds.
    unserializeLuaPush(L, bytes);
    return 1;
}

}  // namespace qm2
