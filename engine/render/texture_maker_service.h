#pragma once
// The texture maker's place in the host's service list: started once the
// main window's GL context is up, before the resource loaders, whose large
// pictures it makes into textures; released after them. Where no shared
// context can be had it stays off and the loaders make every texture on the
// main thread.
#include <memory>

#include "engine/render/texture_maker.h"

namespace base {
class VekParams;
}

namespace engine {

struct TextureMakerService {
    struct Setup {
        static Setup fromParams(base::VekParams&) { return {}; }
    };

    static void start(const Setup&);
    static void frameUpdate();
    static void release();
};

}  // namespace engine
