// The test binding "imguitest": what the ImGui scripts drive from outside
// Lua. One ImGui frame of an actor without drawing it (of a set length when
// asked), an update step,
// whether its last frame left an ImGui window focused, SDL events handed to
// the actor's hook as the engine core would or to the engine core itself
// (hooks, then the process-wide stage, made on first use), and the text of
// a demo script.
#include <SDL2/SDL.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/imgui/imgui_actor.h"
#include "engine/platform/frame_update.h"
#include "engine/scene/stage.h"
#include "engine/scene/update_state.h"
#include "lua/kit/lua_kit.h"
#include "lua/world/base_lua_class.h"
#include "lua/world/lua_class_registry.h"

namespace imgui_test {
namespace {

// The modifier held with a key: none, or one of a few by name.
Uint16 modifierArgument(lua_State* L, int index) {
    const std::string name = luaL_optstring(L, index, "");
    const struct {
        const char* name;
        Uint16 mod;
    } known[] = {{"", KMOD_NONE}, {"lctrl", KMOD_LCTRL}, {"rctrl", KMOD_RCTRL}, {"lshift", KMOD_LSHIFT}, {"lalt", KMOD_LALT}};
    for (const auto& entry : known)
        if (name == entry.name)
            return entry.mod;
    luaL_argerror(L, index, "unknown modifier");
    return KMOD_NONE;
}

// kind: "move" x y | "down" button x y | "up" button x y | "wheel" dy |
// "key" scancode down [modifier [ms]] | "text" text | "window"; the modifier
// held with a key is "lctrl", "rctrl", "lshift" or "lalt", ms the event's
// time (0 when not given).
SDL_Event eventArgument(lua_State* L) {
    const std::string kind = luaL_checkstring(L, 1);
    SDL_Event e{};
    if (kind == "move") {
        e.type = SDL_MOUSEMOTION;
        e.motion.x = int(luaL_checkinteger(L, 2));
        e.motion.y = int(luaL_checkinteger(L, 3));
    } else if (kind == "down" || kind == "up") {
        e.type = kind == "down" ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = Uint8(luaL_checkinteger(L, 2));
        e.button.x = int(luaL_checkinteger(L, 3));
        e.button.y = int(luaL_checkinteger(L, 4));
    } else if (kind == "wheel") {
        e.type = SDL_MOUSEWHEEL;
        e.wheel.y = int(luaL_checkinteger(L, 2));
    } else if (kind == "key") {
        e.type = lua_toboolean(L, 3) ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.scancode = SDL_Scancode(luaL_checkinteger(L, 2));
        e.key.keysym.mod = modifierArgument(L, 4);
        e.key.timestamp = Uint32(luaL_optinteger(L, 5, 0));
    } else if (kind == "text") {
        e.type = SDL_TEXTINPUT;
        std::strncpy(e.text.text, luaL_checkstring(L, 2), sizeof(e.text.text) - 1);
    } else {
        e.type = SDL_WINDOWEVENT;
        e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    }
    return e;
}

// The event to the living actor's hook; true when consumed.
int sendEvent(lua_State* L) {
    engine::ImGuiActor* actor = engine::ImGuiActor::current();
    SDL_Event e = eventArgument(L);
    lua_pushboolean(L, actor && actor->onSDLEvent(e));
    return 1;
}

// The event to the engine core, as its input step hands on what SDL queued.
int deliverEvent(lua_State* L) {
    SDL_Event e = eventArgument(L);
    bool quit = false;
    engine::platform::handleSdlEvent(e, quit);
    return 0;
}

// frame(actor [, ms]): one frame of the actor, of the given length or of the
// time since the last one.
int runFrame(lua_State* L) {
    engine::ImGuiActor* actor = LuaIntf::CppObject::fetch<engine::ImGuiActor>(L, 1);
    if (lua_isnoneornil(L, 2))
        actor->runFrame();
    else
        actor->runFrame(double(luaL_checknumber(L, 2)) / 1000.0);
    return 0;
}

// The process-wide stage, made when there is none; dropStage lets it go
// again (with the actors a script left on it).
int stage(lua_State* L) {
    if (!engine::Stage::instance())
        engine::Stage::setInstance(new engine::Stage());
    LuaIntf::pushObjectPointer(L, engine::Stage::instance().get());
    return 1;
}

}  // namespace

class ImGuiTestKit : public luaUnit::BaseLuaClass {
public:
    void init() override {
        LuaIntf::LuaBinding(state)
            .beginModule("imguitest")
            .addFunction("frame", &runFrame)
            .addFunction("update",
                         [](engine::ImGuiActor* actor) {
                             engine::UpdateState step;
                             step.dt = 16;
                             actor->update(step);
                         })
            .addFunction("windowFocused", [](engine::ImGuiActor* actor) { return actor->windowFocused(); })
            .addFunction("event", &sendEvent)
            .addFunction("deliver", &deliverEvent)
            .addFunction("stage", &stage)
            .addFunction("dropStage", [] { engine::Stage::setInstance(nullptr); })
            .addFunction("scancode", [](const char* name) { return int(SDL_GetScancodeFromName(name)); })
            .addFunction("demoScript", [](const char* name) {
                std::ifstream file(std::string(VEK_DEMO_SCRIPTS) + "/" + name, std::ios::binary);
                std::ostringstream text;
                text << file.rdbuf();
                return text.str();
            });
    }
};

void registerImGuiTestKit(luaUnit::LuaClassRegistry& registry) {
    registry.addClass<ImGuiTestKit>("ImGuiTest", "ImGuiActor", luaUnit::kMainWorldMask);
}

}  // namespace imgui_test
