#pragma once
// Atlases of a game folder: a resource description (".xml") whose "atlas"
// elements list pictures of the folder by "image" elements. Scripts name
// such an atlas by an oxy.AtlasDesc that adds the same pictures under the
// ids 1, 2, ... in the description's order; the bundle lists it under that
// description's name followed by ".atlas". The pictures stay pictures of
// their own, from which scripts cut the atlas's frames.
//
// File names follow the description format: relative to the game folder
// through the current path ("set" or the atlas's "path"), or to the
// description's folder when written "./name". Fonts, buffers and sounds that
// a description lists must be files of the folder (they go in by their own
// kind); any other element is an error.
#include <string>

namespace game_bundle {

class GameFolder;

void addResourceDescription(GameFolder& folder, const std::string& path);

}  // namespace game_bundle
