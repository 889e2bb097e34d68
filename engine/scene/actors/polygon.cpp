/*
 * Draws a caller's vertex array through the material's renderer. setVertices checks the array and
 * keeps the pointer, not a copy, so memory the polygon does not own has to outlive its use here.
 * At each drawing doRender copies the bytes into a shared buffer, transforms the positions there
 * and submits the result, which leaves the source array unchanged for the next drawing.
 */
#include "engine/scene/actors/polygon.h"

#include <cstring>
#include <sstream>
#include <vector>

#include "engine/core/log.h"
#include "engine/render/std_renderer.h"
#include "engine/render/video_driver.h"

namespace engine {

namespace {

// One buffer shared by every polygon, reused from drawing to drawing.
std::vector<uint8_t>& scratch() {
    static std::vector<uint8_t> buffer;
    return buffer;
}

}  // namespace

Polygon::~Polygon() { freeVertices(); }

spActor Polygon::clone(CopyOptions options) const { return cloneActor(*this, options); }

// The target keeps whatever vertices it already had; a new polygon has none and draws nothing
// until setVertices is called.
void Polygon::copyFrom(const Polygon& source, CopyOptions options) { Sprite::copyFrom(source, options); }

// Leaves _verticesSize alone, so a caller that goes on using the polygon must set it afterwards,
// as setVertices does.
void Polygon::freeVertices() {
    if (_ownVertices)
        delete[] _vertices;
    _vertices = nullptr;
    _ownVertices = false;
}

bool Polygon::setVertices(const void* data, int bytes, VertexFormat format, bool own) {
    // Zero bytes with a null pointer pass, which is the way to empty the polygon.
    if (format != VERTEX_PCT2 || bytes < 0 || bytes % int(sizeof(VertexPCT2)) != 0 || (bytes > 0 && !data)) {
        log::errorFormatted("Polygon::setVertices: %d bytes of format 0x%x cannot be drawn (whole vertices of 0x%x only)", bytes,
                   format, VERTEX_PCT2);
        return false;
    }
    // Passing the current array again must not free it; its size and ownership are then simply
    // updated.
    if (_vertices != data)
        freeVertices();
    _vertices = static_cast<const uint8_t*>(data);
    _verticesSize = bytes;
    _ownVertices = own;
    _vdecl = nullptr;
    if (IVideoDriver* driver = IVideoDriver::instance())
        _vdecl = driver->getVertexDeclaration(format);
    return true;
}

int Polygon::getVerticesCount() const { return _verticesSize / int(sizeof(VertexPCT2)); }

void Polygon::doRender(const RenderState& state) {
    if (_verticesSize == 0)
        return;
    Material* material = state.material;
    if (!material)
        return;
    Material::setCurrent(material);
    STDRenderer* renderer = material->getRenderer();
    if (!renderer)
        return;
    renderer->setTextures(_frame.getBaseTexture(), _frame.getAlphaTexture(), _frame.isPremultiplied());
    renderer->setBlendMode(getBlendMode());

    std::vector<uint8_t>& buffer = scratch();
    buffer.assign(_vertices, _vertices + _verticesSize);
    const AffineTransform& t = state.transform;
    for (size_t at = 0; at + sizeof(VertexPCT2) <= buffer.size(); at += sizeof(VertexPCT2)) {
        VertexPCT2 v;
        // Copying through a local vertex avoids reading the byte buffer through a pointer of
        // another type.
        std::memcpy(&v, buffer.data() + at, sizeof(v));
        const Vector2 p = t.transform(Vector2(v.x, v.y));
        v.x = p.x;
        v.y = p.y;
        std::memcpy(buffer.data() + at, &v, sizeof(v));
    }
    renderer->addVertices(buffer.data(), unsigned(buffer.size()));
}

void Polygon::serialize(SerializeData* data) {
    Sprite::serialize(data);
    data->node.set_name("Polygon");
}

void Polygon::deserialize(const DeserializeData* data) { Sprite::deserialize(data); }

std::string Polygon::dump() const {
    std::ostringstream out;
    out << "{Polygon}\n";
    if (_verticesSize > 0)
        out << "vertices=" << getVerticesCount() << " ";
    out << Sprite::dump();
    return out.str();
}

}  // namespace engine
