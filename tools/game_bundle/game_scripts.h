#pragma once
// The scripts of a game folder: each compiled once by Lua, as the terminal's
// module loader will compile it, so that a syntax error is told when the
// folder is published rather than when the game first runs the script. The
// bundle takes every script's text (bundle_writer::addScripts).
#include <string>

namespace game_bundle {

class GameFolder;

void checkScript(GameFolder& folder, const std::string& path);

}  // namespace game_bundle
