#include "engine/render/video_driver_null.h"

namespace engine {

const VertexDeclaration* VideoDriverNull::getVertexDeclaration(VertexFormat format) const {
    // Asking the process-wide driver when that is this driver would never end.
    if (instance() && instance() != this)
        return instance()->getVertexDeclaration(format);
    return _declarations.get(format);
}

}  // namespace engine
