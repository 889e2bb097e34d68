#pragma once
// The scripts of a game folder: each compiled once by Lua, as the terminal's
// module loader will compile it, so that a syntax error is told when the
// folder is published rather than when the game first runs the script, and
// then taken into the bundle as its text.
#include <string>

namespace game_bundle {

class GameFolder;

void addScript(GameFolder& folder, const std::string& path);

}  // namespace game_bundle
