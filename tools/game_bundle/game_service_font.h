#pragma once
// The service screen's font in a game folder: "tahoma.ttf" at the folder's
// top, which the terminal reads from its working directory, the folder of
// the publication. It is published beside the bundle as it is, once the
// service screen's own font builder has taken it; a TrueType font anywhere
// else is refused, with the name the screen reads.
#include <string>

namespace game_bundle {

class GameFolder;

// Whether the path is the service screen's font or another TrueType font
// (".ttf"), which only the service screen could use.
bool isTrueTypeFont(const std::string& path);

// Checks a TrueType font of the folder: std::runtime_error saying why the
// service screen would not show it (another name or place, or no font its
// builder takes).
void checkServiceFont(const GameFolder& folder, const std::string& path);

}  // namespace game_bundle
