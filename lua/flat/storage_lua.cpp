// Storage: opening an image, declaring values in it, LOCK with its unlock
// callback, and the image's plain and sealed files.
#include <memory>
#include <string>

#include "lua/flat/flat_memory_lua.h"
#include "lua/flat/flat_value_lua.h"

namespace lua::flat {
namespace {

using namespace flat_memory;

std::shared_ptr<FlatStorage> openStorage(const std::string& name) {
    auto storage = std::make_shared<FlatStorage>();
    storage->root = ItemRoot::open(name);
    return storage;
}

// The item rule of arrays, queues and logs: a type name declares that
// scalar for every element; a function is called for each element and
// returns the element (accepted by `take`). Anything else is Lua's argument
// error at the call, before any element is laid out.
ItemRoot::ElementMaker elementMaker(lua_State* L, int item, ItemRoot& root, spValue (*take)(lua_State*, int)) {
    if (lua_type(L, item) == LUA_TSTRING) {
        std::string typeName = lua_tostring(L, item);
        return [&root, typeName] { return root.create(typeName); };
    }
    if (!LuaIntf::isCallable(L, item))
        luaL_typeerror(L, item, "type name or function");
    return [L, item, take] {
        LuaIntf::callScript<1>(L, LuaIntf::throwScriptError, LuaIntf::StackValue{item});
        spValue element = take(L, -1);
        lua_pop(L, 1);
        return element;
    };
}

int createArray(lua_State* L) {
    FlatStorage* self = LuaIntf::CppObject::fetch<FlatStorage>(L, 1);
    const int64_t count = luaL_checkinteger(L, 2);
    luaL_checkany(L, 3);
    LuaIntf::pushValue(L, self->root->createArray(count, elementMaker(L, 3, *self->root, &toValue)));
    return 1;
}

int createQueue(lua_State* L) {
    FlatStorage* self = LuaIntf::CppObject::fetch<FlatStorage>(L, 1);
    const int64_t count = luaL_checkinteger(L, 2);
    luaL_checkany(L, 3);
    LuaIntf::pushValue(L, self->root->createQueue(count, elementMaker(L, 3, *self->root, &toValue)));
    return 1;
}

int createLog(lua_State* L) {
    FlatStorage* self = LuaIntf::CppObject::fetch<FlatStorage>(L, 1);
    const int64_t count = luaL_checkinteger(L, 2);
    luaL_checkany(L, 3);
    LuaIntf::pushValue(L, self->root->createLog(count, elementMaker(L, 3, *self->root, &toScalar)));
    return 1;
}

// The function and the unlock callback run in the calling Lua thread; the
// callback may have been stored from another coroutine of this world.
int lock(lua_State* L) {
    FlatStorage* self = LuaIntf::CppObject::fetch<FlatStorage>(L, 1);
    // Checked before the image is locked: Lua's argument error, not the
    // call's "attempt to call a number value".
    if (!LuaIntf::isCallable(L, 2))
        luaL_typeerror(L, 2, "function");
    self->root->lock([L] { LuaIntf::callScript(L, LuaIntf::throwScriptError, LuaIntf::StackValue{2}); },
                     [L, self] {
                         if (self->onUnlock.isNilOrEmpty())
                             return false;
                         LuaIntf::callScript(L, LuaIntf::throwScriptError, self->onUnlock);
                         return true;
                     });
    return 0;
}

void setOnUnlock(FlatStorage* self, lua_State* L) {
    LuaIntf::LuaRef callback = LuaIntf::optionalHandler(L, 2);
    ImageLock hold(self->root->item());
    self->onUnlock = std::move(callback);
}

// true, or false and the reason when the file could not be written (or read).
template <class Result>
int fileResult(lua_State* L, const Result& result) {
    lua_pushboolean(L, result.ok);
    if (result.ok)
        return 1;
    lua_pushlstring(L, result.error.data(), result.error.size());
    return 2;
}

int save(lua_State* L) {
    FlatStorage* self = LuaIntf::CppObject::fetch<FlatStorage>(L, 1);
    return fileResult(L, self->root->item().save());
}

int load(lua_State* L) {
    FlatStorage* self = LuaIntf::CppObject::fetch<FlatStorage>(L, 1);
    return fileResult(L, self->root->item().load());
}

int saveFile(lua_State* L) {
    FlatStorage* self = LuaIntf::CppObject::fetch<FlatStorage>(L, 1);
    const std::string name = LuaIntf::LuaValue<std::string>::get(L, 2);
    const std::string data = LuaIntf::LuaValue<std::string>::get(L, 3);
    const auto key = static_cast<uint32_t>(luaL_checkinteger(L, 4));
    return fileResult(L, self->root->item().saveFile(name, data, key));
}

// No value at all when there is nothing to give, so that the result reads as nil.
int loadFile(lua_State* L) {
    FlatStorage* self = LuaIntf::CppObject::fetch<FlatStorage>(L, 1);
    const std::string name = LuaIntf::LuaValue<std::string>::get(L, 2);
    const auto key = static_cast<uint32_t>(luaL_checkinteger(L, 3));
    const flat_memory::LoadedText loaded = self->root->item().readFile(name, key);
    if (!loaded.ok) {
        // Not a missing file: a script that took it for one would save over it.
        lua_pushnil(L);
        lua_pushlstring(L, loaded.error.data(), loaded.error.size());
        return 2;
    }
    if (loaded.text.empty())
        return 0;
    lua_pushlstring(L, loaded.text.data(), loaded.text.size());
    return 1;
}

}  // namespace

void bindStorage(LuaIntf::Module& module) {
    module.beginClass<FlatStorage>("Storage")
        .addConstructor(&openStorage)
        .addFunction("on_unlock", &setOnUnlock)
        .addFunction("LOCK", &lock)
        .addFunction("save", &save)
        .addFunction("load", &load)
        .addFunction("save_file", &saveFile)
        .addFunction("load_file", &loadFile)
        .addFunction("create_Map", [](FlatStorage* self) { return self->root->createMap(); })
        .addFunction("create_Array", &createArray)
        .addFunction("create_String", [](FlatStorage* self, int64_t size) -> spValue { return self->root->createString(size); })
        .addFunction("create_Queue", &createQueue)
        .addFunction("create_Log", &createLog)
        .addFunction("create", [](FlatStorage* self, const std::string& type) { return self->root->create(type); })
        .endClass();
}

}  // namespace lua::flat
