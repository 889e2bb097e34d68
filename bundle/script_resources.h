#pragma once
// The resources that scripts obtain from the bundle: images, hit-test
// masks, atlases named by a description, bitmap fonts and the own text fonts. Each is keyed
// (by its item's cache file name, an atlas by its description's name) and
// shared through the script world's collection: a second request for the
// same key returns the object there and requests nothing. A new image, mask
// or font is requested from the loader and built when its item arrives.
//
// Before anything is used it is checked: the bundle item must be of the
// asked kind and a resource found under the key of the asked type, else
// std::runtime_error ("resource 'x.ogg' is a sound, not a bitmap font").
// Bundle misses throw as the collector's lookups do (bundle::MissingResource).
#include <cstdint>
#include <stdexcept>
#include <string>

#include "bundle/atlas_desc.h"
#include "bundle/res_collector_prop.h"
#include "bundle/vek_res_font_bm.h"
#include "engine/ext/vek_res_font.h"
#include "engine/res/res_anim.h"
#include "engine/res/resources.h"

namespace bundle {

// The image `name` (resolved) under the options; P = worldScale x the
// options' scale selects the copy prepared for scale 1 / P.
engine::spResAnim obtainImage(engine::Resources& collection, const std::string& name, ResCollectorProp options,
                              float worldScale);
// The mask of the image `name`, its frame at scale P = worldScale x scale.
engine::spResAnim obtainMask(engine::Resources& collection, const std::string& name, float worldScale, float scale);
// The animation named by the description; it starts without frames. A
// description that names no atlas of the bundle logs a line and throws
// std::runtime_error, both naming its pictures.
engine::spResAnim obtainAtlas(engine::Resources& collection, const OxyAtlasDesc& description);
// The bitmap font `name` (resolved).
engine::spVekResFontBM obtainBitmapFont(engine::Resources& collection, const std::string& name);
// The program's own text font `name` (resolved): returned at once, empty
// until its item and page images have arrived.
engine::spVekResFont obtainTextFont(engine::Resources& collection, const std::string& name);

// The words an error uses for a kind of item ("a sound").
std::string itemKindText(uint8_t kind);

// std::runtime_error unless the bundle item is of the kind: "resource
// 'x.ogg' is a sound, not a bitmap font", fullName being the looked-up name.
void requireKind(const CompiledResInfoItem& item, uint8_t kind, const std::string& fullName);

// The resource kept under the key when it is of type T; null when there is
// none; std::runtime_error when the one there is of another type.
template <class T>
T* sharedAs(engine::Resources& collection, const std::string& key, uint8_t kind) {
    engine::Resource* found = collection.get(key, engine::Silent);
    if (!found)
        return nullptr;
    T* typed = dynamic_cast<T*>(found);
    if (!typed)
        throw std::runtime_error("resource '" + key + "' of the collection is not " + itemKindText(kind));
    return typed;
}

}  // namespace bundle
