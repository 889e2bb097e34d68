/*
 * Ties Lua objects that point into an ImGui context to the life of what they point at, so that
 * they are released when it ends. Each context gets one record and two library hooks, which lead
 * to ended at shutdown and to frameEnded after a frame. remember enters objects into weak sets in
 * the Lua registry, grouped by owner, and the hooks release those sets. The hooks hold a pointer
 * to this object, so close has to remove them while it still exists.
 */
#include "lua/imgui/imgui_context_records.h"

#include <imgui_internal.h>

#include <algorithm>

#include "engine/imgui/imgui_memory_return.h"
#include "engine/imgui/imgui_settings_files.h"
#include "lua/world/base_lua_class.h"

namespace lua::imgui {
namespace {

// Registry keys of the tables { [owner] = weak set of handed-out objects }.
char kContextObjects;
// Only the addresses of these two variables serve as keys; their values are not used.
char kTableObjects;

const void* setsKey(Lifetime lifetime) { return lifetime == Lifetime::context ? &kContextObjects : &kTableObjects; }

// Pushes the weak set of `owner` in the table under `key`, made when missing
// and `create`; false (nothing pushed) when missing otherwise.
bool pushObjectSet(lua_State* L, const void* key, const void* owner, bool create) {
    if (lua_rawgetp(L, LUA_REGISTRYINDEX, key) != LUA_TTABLE) {
        lua_pop(L, 1);
        if (!create)
            return false;
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_rawsetp(L, LUA_REGISTRYINDEX, key);
    }
    if (lua_rawgetp(L, -1, owner) != LUA_TTABLE) {
        lua_pop(L, 1);
        if (!create) {
            lua_pop(L, 1);
            return false;
        }
        lua_newtable(L);
        // Weak keys let the collector take an object the script has dropped; the set alone does
        // not keep it alive.
        lua_newtable(L);
        lua_pushliteral(L, "k");
        lua_setfield(L, -2, "__mode");
        lua_setmetatable(L, -2);
        lua_pushvalue(L, -1);
        lua_rawsetp(L, -3, owner);
    }
    // Removes the outer table from below the set, so the caller has one value to pop.
    lua_remove(L, -2);
    return true;
}

// Releases every object of the set of `owner` under `key` and drops the set.
void releaseObjectSet(lua_State* L, const void* key, const void* owner) {
    if (!pushObjectSet(L, key, owner, false))
        return;
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
        // Pops the value and keeps the key, the object itself, which lua_next needs for the next
        // step.
        lua_pop(L, 1);
        if (auto* wrapper = static_cast<LuaIntf::CppObject*>(lua_touserdata(L, -1)))
            LuaIntf::releaseInPlace(wrapper);
    }
    lua_pop(L, 1);
    lua_rawgetp(L, LUA_REGISTRYINDEX, key);
    lua_pushnil(L);
    // The owner is a bare address, which a later context or atlas may get again; it must not
    // inherit this set.
    lua_rawsetp(L, -2, owner);
    lua_pop(L, 1);
}

}  // namespace

ContextRecords::Record& ContextRecords::record(ImGuiContext* context) {
    for (Record& r : _records)
        if (r.context == context)
            return r;
    ImGuiContextHook hook;
    hook.UserData = this;
    hook.Type = ImGuiContextHookType_Shutdown;
    hook.Callback = &onShutdown;
    // The library copies the hook, so the local one can be changed and added again. The ids are
    // kept for removing both in close.
    const ImGuiID shutdown = ImGui::AddContextHook(context, &hook);
    hook.Type = ImGuiContextHookType_EndFramePost;
    hook.Callback = &onFrameEnd;
    const ImGuiID frameEnd = ImGui::AddContextHook(context, &hook);
    // Null for a context that was given a shared atlas, so only the context that frees an atlas
    // acts on its end.
    ImFontAtlas* ownAtlas = context->FontAtlasOwnedByContext ? context->IO.Fonts : nullptr;
    _records.push_back({context, shutdown, frameEnd, ownAtlas, false});
    return _records.back();
}

void ContextRecords::made(ImGuiContext* context) {
    // Marks the context as one that close may destroy; those met first through remember stay
    // unmarked.
    record(context).madeHere = true;
    engine::imgui::placeSettingsFiles(*context);
}

void ContextRecords::remember(lua_State* L, ImGuiContext* context, const void* owner, Lifetime lifetime) {
    if (!context)
        return;
    // Makes sure the hooks that will release the object are in place.
    record(context);
    // Expects the object on top of the stack and leaves it there. Table objects are filed under
    // the context whatever owner was passed, since they are all released together.
    pushObjectSet(L, setsKey(lifetime), lifetime == Lifetime::table ? context : owner, true);
    lua_pushvalue(L, -2);
    lua_pushboolean(L, 1);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

void ContextRecords::releaseTableObjects(lua_State* L, ImGuiContext* context) {
    releaseObjectSet(L, &kTableObjects, context);
}

// Compares addresses, so it finds only what is stored inside the context structure itself;
// something the context merely points to gives null.
ImGuiContext* ContextRecords::holderOf(const void* member) const {
    const auto* at = static_cast<const char*>(member);
    for (const Record& r : _records) {
        const auto* begin = reinterpret_cast<const char*>(r.context);
        if (at >= begin && at < begin + sizeof(ImGuiContext))
            return r.context;
    }
    return nullptr;
}

bool ContextRecords::atlasInUseElsewhere(ImGuiContext* context) const {
    const auto own = std::find_if(_records.begin(), _records.end(), [&](const Record& r) { return r.context == context; });
    if (own == _records.end() || !own->ownAtlas)
        return false;
    return std::any_of(_records.begin(), _records.end(), [&](const Record& r) {
        // Only a context in the middle of a frame counts, since ended can give the others a new
        // atlas.
        return r.context != context && r.context->IO.Fonts == own->ownAtlas && r.context->WithinFrameScope;
    });
}

void ContextRecords::ended(ImGuiContext* context) {
    const auto at = std::find_if(_records.begin(), _records.end(), [&](const Record& r) { return r.context == context; });
    if (at == _records.end())
        return;
    lua_State* L = _world.currentState();
    // Comes first, while the context can still be used.
    endLeftClippers(*context);
    releaseObjectSet(L, &kTableObjects, context);
    releaseObjectSet(L, &kContextObjects, context);
    if (ImFontAtlas* atlas = at->ownAtlas) {
        // The atlas is already freed here: its pointer serves as a key and for comparison and must
        // not be followed.
        releaseObjectSet(L, &kContextObjects, atlas);
        // The library has freed the atlas: a context that shared it gets a
        // new one of its own, built at its next frame.
        for (Record& other : _records) {
            if (other.context == context || other.context->IO.Fonts != atlas)
                continue;
            other.context->IO.Fonts = IM_NEW(ImFontAtlas)();
            // Makes the other context free the new atlas at its own shutdown, and the record below
            // has to agree so that the atlas's objects are released then.
            other.context->FontAtlasOwnedByContext = true;
            other.ownAtlas = other.context->IO.Fonts;
        }
    }
    _records.erase(at);
}

void ContextRecords::frameEnded(ImGuiContext* context) {
    endLeftClippers(*context);
    releaseObjectSet(_world.currentState(), &kTableObjects, context);
}

void ContextRecords::onShutdown(ImGuiContext* context, ImGuiContextHook* hook) {
    static_cast<ContextRecords*>(hook->UserData)->ended(context);
}

void ContextRecords::onFrameEnd(ImGuiContext* context, ImGuiContextHook* hook) {
    static_cast<ContextRecords*>(hook->UserData)->frameEnded(context);
}

void ContextRecords::close() {
    // Collected first because destroying a context erases its record, which would upset a loop
    // over the records. One still inside a frame is not destroyed and only loses its hooks below.
    std::vector<ImGuiContext*> made;
    for (const Record& r : _records)
        if (r.madeHere && !r.context->WithinFrameScope)
            made.push_back(r.context);
    // Each one's shutdown hook drops its record.
    for (ImGuiContext* context : made)
        ImGui::DestroyContext(context);
    if (!made.empty())
        engine::imgui::returnFreedMemory();
    // The clippers still begun are ended: the collector may take them
    // after a context ends unseen.
    for (Record& r : _records) {
        endLeftClippers(*r.context);
        ImGui::RemoveContextHook(r.context, r.shutdownHook);
        ImGui::RemoveContextHook(r.context, r.frameEndHook);
    }
    _records.clear();
}

}  // namespace lua::imgui
