#pragma once
// What a script world holds of each ImGui context, and what happens to it
// when the context ends. The objects a context owns (the context handle, its
// IO, style, viewport, draw data, window draw lists, and its font atlas) are
// remembered as they are handed to the script; when the context is
// destroyed, by a script or by the engine, they are released in place, so
// that a later use raises "object was released" instead of reading freed
// memory. A table's sort request lives only until the next BeginTable or the
// end of the frame, and is released then. Clippers a frame left begun are
// ended with it, and those of a destroyed context with the context; a
// context that shares the font atlas of one that ends gets an atlas of its
// own. The context learns all this through its own hooks (shutdown and end
// of frame), added on first sight and removed when the world goes; the
// contexts the world made go with it.
#include <imgui.h>
#include <lua.hpp>

#include <vector>

#include "lua/kit/lua_kit.h"

struct ImGuiContextHook;

namespace luaUnit {
class BaseLuaClass;
}

namespace lua::imgui {

// How long a handed-out object stays valid: as long as its context, or
// until the next BeginTable or the end of the frame.
enum class Lifetime { context, table };

class ContextRecords {
public:
    explicit ContextRecords(luaUnit::BaseLuaClass& world) : _world(world) {}
    ~ContextRecords() { close(); }
    ContextRecords(const ContextRecords&) = delete;
    ContextRecords& operator=(const ContextRecords&) = delete;

    // Pushes the object of `context` (nil for null) and remembers it.
    template <class T>
    void push(lua_State* L, ImGuiContext* context, T* object, Lifetime lifetime = Lifetime::context) {
        LuaIntf::pushObjectPointer(L, object);
        if (object)
            remember(L, context, ownerKey(context, object), lifetime);
    }

    // Watches `context` from now on (a clipper begun in it, or about to be
    // destroyed).
    void watch(ImGuiContext* context) { record(context); }
    // Watches a context the world made, which ends with the world; its
    // settings files go where the service screen's go.
    void made(ImGuiContext* context);
    // The sort requests handed out in `context` are released.
    void releaseTableObjects(lua_State* L, ImGuiContext* context);
    // Remembers the object on top of the stack as one of `context`.
    void rememberTop(lua_State* L, ImGuiContext* context) { remember(L, context, context, Lifetime::context); }
    // The context the world has seen that holds `member` (its IO, its
    // style), or null.
    ImGuiContext* holderOf(const void* member) const;
    // Whether a context in its frame uses the font atlas that `context` owns.
    bool atlasInUseElsewhere(ImGuiContext* context) const;

    // The world goes: the contexts it made are destroyed (but one in its
    // frame), and the hooks removed from the others.
    void close();

private:
    struct Record {
        ImGuiContext* context;
        ImGuiID shutdownHook;
        ImGuiID frameEndHook;
        ImFontAtlas* ownAtlas;  // the atlas the context owns, or null
        bool madeHere;
    };

    Record& record(ImGuiContext* context);
    // The key a handed-out object is released under: its font atlas's for
    // an atlas (its owner ends it), else its context's.
    template <class T>
    static const void* ownerKey(ImGuiContext* context, T* object) {
        if constexpr (std::is_same_v<std::remove_const_t<T>, ImFontAtlas>)
            return object;
        else
            return context;
    }
    void remember(lua_State* L, ImGuiContext* context, const void* owner, Lifetime lifetime);
    void ended(ImGuiContext* context);
    void frameEnded(ImGuiContext* context);
    static void onShutdown(ImGuiContext* context, ImGuiContextHook* hook);
    static void onFrameEnd(ImGuiContext* context, ImGuiContextHook* hook);

    luaUnit::BaseLuaClass& _world;
    std::vector<Record> _records;
};

// Ends the clippers still begun in `context` (the frame ended, or the
// context does): each reads as never begun. Defined with the clipper class.
void endLeftClippers(ImGuiContext& context);

}  // namespace lua::imgui
