#include "lua/res/atlas_desc_lua.h"

#include <string>

#include "base/script_paths.h"
#include "lua/kit/lua_kit.h"

namespace lua::res {
namespace {

using bundle::OxyAtlasDesc;

int add(lua_State* L) {
    OxyAtlasDesc* description = LuaIntf::CppObject::fetch<OxyAtlasDesc>(L, 1);
    // Its low 32 bits, as the description stores ids.
    const auto id = static_cast<int32_t>(static_cast<uint32_t>(luaL_checkinteger(L, 2)));
    size_t length = 0;
    const char* text = luaL_checklstring(L, 3, &length);
    // Relative to the calling script's folder, without a leading "/".
    std::string image = luaUnit::resolvePath(L, std::string(text, length), false, 0);
    description->imagesById[id] = std::move(image);
    lua_settop(L, 1);
    return 1;
}

int setScale(lua_State* L) {
    LuaIntf::CppObject::fetch<OxyAtlasDesc>(L, 1);
    luaL_checknumber(L, 2);
    lua_settop(L, 1);
    return 1;
}

int removeAlpha(lua_State* L) {
    LuaIntf::CppObject::fetch<OxyAtlasDesc>(L, 1);
    lua_settop(L, 1);
    return 1;
}

}  // namespace

const OxyAtlasDesc* atlasDescValue(lua_State* L, int index) {
    if (!LuaIntf::isObjectOf(L, index, LuaIntf::classKeyOf<OxyAtlasDesc>()))
        return nullptr;
    return LuaIntf::CppObject::fetch<OxyAtlasDesc>(L, index);
}

void AtlasDescClass::init() {
    LuaIntf::LuaBinding(state)
        .beginModule("oxy")
        .beginClass<OxyAtlasDesc>("AtlasDesc")
        .addConstructor([](lua_State* L) -> int {
            LuaIntf::pushValueCopy<OxyAtlasDesc>(L, OxyAtlasDesc());
            return 1;
        })
        .addFunction("add", &add)
        // Kept for the scripts that call them: a prepared atlas is already
        // scaled and stripped as the bundle writer chose.
        .addFunction("setScale", &setScale)
        .addFunction("removeAlpha", &removeAlpha)
        .endClass();
}

void AtlasDescItemClass::init() {
    LuaIntf::LuaBinding(state).beginModule("oxy").beginClass<bundle::OxyAtlasDescItem>("AtlasDescItem").endClass();
}

}  // namespace lua::res
