#pragma once
// Spine files of a game folder: atlases (".atlas", whose pages are pictures
// of the atlas's folder) and skeletons (".json" or ".skel"), each read with
// the atlas of its own name beside it ("anim/ribbon.json" with
// "anim/ribbon.atlas"), as spine.SkeletonData reads them. Both go in as
// binary files, the pages under the fixed page options.
#include <string>

namespace game_bundle {

class GameFolder;

void addSpineAtlas(GameFolder& folder, const std::string& path);
void addSkeleton(GameFolder& folder, const std::string& path);

}  // namespace game_bundle
