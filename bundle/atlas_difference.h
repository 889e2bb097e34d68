#pragma once
// What sets a script's atlas description apart from the atlases of the
// bundle, for the error of a description that names none of them: the
// atlas of the bundle nearest to it (the fewest ids that differ) and the
// first id that differs there, with what the description has under it and
// what the atlas has. The bundle lists each atlas's pictures in id order
// as the names of its item; an item is taken for an atlas only when those
// pictures name it.
#include <string>

#include "bundle/atlas_desc.h"

namespace bundle {

class CompiledScripts;

// "id 17 is 'cards/7h.png' here, 'cards/7d.png' in the nearest atlas of the
// bundle (53 pictures; 1 id differs)"; empty when the bundle lists the
// pictures of no atlas (a bundle published before its atlases listed them).
std::string atlasDifference(const CompiledScripts& bundle, const OxyAtlasDesc& wanted);

}  // namespace bundle
