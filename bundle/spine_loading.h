#pragma once
// Atlases and skeleton data from the compiled bundle. Each is returned at
// once and filled when the loader delivers its file (inside the call when the
// file is already loaded). An atlas's pages are the bundle's image items under
// the page options; they become dependencies of the atlas item, so a later
// atlas over the same file asks for them first. A skeleton file depends on
// its atlas item and is read only after the atlas is built. Every object
// waiting for a file gets it. A file that cannot be read is logged and kept
// as the object's error. Main thread only.
#include <memory>
#include <string>

#include "bundle/spine_resources.h"

namespace bundle {

// `name` resolved; a name the bundle does not hold throws bundle::MissingResource.
std::shared_ptr<SpineAtlas> createSpineAtlas(const std::string& name);
// `name` resolved; `extension` of the name as given, any case: "json" or
// "skel" (else std::invalid_argument "unknown file ext: X").
std::shared_ptr<SpineSkeletonData> createSpineSkeletonData(const std::shared_ptr<SpineAtlas>& atlas,
                                                           const std::string& name, std::string extension);

}  // namespace bundle
