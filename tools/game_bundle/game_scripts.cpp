#include "tools/game_bundle/game_scripts.h"

#include <lua.hpp>

#include <memory>
#include <stdexcept>
#include <string_view>

#include "base/script_text.h"
#include "tools/game_bundle/game_folder.h"

namespace game_bundle {

void addScript(GameFolder& folder, const std::string& path) {
    const std::string text = folder.read(path);
    // What the terminal hands Lua: the text after a byte-order mark, a "#"
    // first line read as empty.
    const std::string_view code = base::compiledPartOf(text);
    const std::unique_ptr<lua_State, decltype(&lua_close)> state(luaL_newstate(), &lua_close);
    if (!state)
        throw std::runtime_error("no Lua state to compile the script in");
    // Text only, as the bundle holds scripts; the chunk named by its path.
    if (luaL_loadbufferx(state.get(), code.data(), code.size(), ("@/" + path).c_str(), "t") != LUA_OK)
        throw std::runtime_error(std::string("not a Lua script: ") + lua_tostring(state.get(), -1));
    folder.addScript(path, text);
}

}  // namespace game_bundle
