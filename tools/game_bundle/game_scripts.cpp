#include "tools/game_bundle/game_scripts.h"

#include <lua.hpp>

#include <memory>
#include <stdexcept>
#include <string_view>

#include "tools/game_bundle/game_folder.h"

namespace game_bundle {

void addScript(GameFolder& folder, const std::string& path) {
    const std::string text = folder.read(path);
    // The terminal hands Lua the text after a byte-order mark.
    const bool marked = text.rfind("\xEF\xBB\xBF", 0) == 0;
    const std::string_view code = std::string_view(text).substr(marked ? 3 : 0);
    const std::unique_ptr<lua_State, decltype(&lua_close)> state(luaL_newstate(), &lua_close);
    if (!state)
        throw std::runtime_error("no Lua state to compile the script in");
    // Text only, as the bundle holds scripts; the chunk named by its path.
    if (luaL_loadbufferx(state.get(), code.data(), code.size(), ("@/" + path).c_str(), "t") != LUA_OK)
        throw std::runtime_error(std::string("not a Lua script: ") + lua_tostring(state.get(), -1));
    folder.addScript(path, text);
}

}  // namespace game_bundle
