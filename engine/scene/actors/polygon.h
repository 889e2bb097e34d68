#pragma once
// A sprite that draws a caller's array of vertices with its frame's
// textures and blend mode instead of the frame's quad. The vertices are in
// the renderer's batch format (VERTEX_PCT2: position, colour, one texture
// coordinate pair) and are drawn as quads, four at a time; each carries its
// own colour (the actor's colour and opacity are not applied). Only the
// positions are moved by the render state's transform.
#include "engine/render/vertex_declaration.h"
#include "engine/scene/actors/sprite.h"

namespace engine {

class Polygon : public Sprite {
public:
    Polygon() = default;
    // Frees the vertices when it owns them.
    ~Polygon() override;

    spActor clone(CopyOptions options = 0) const override;
    using Sprite::copyFrom;
    // Sprite's copy; the vertices are not copied.
    virtual void copyFrom(const Polygon& source, CopyOptions options = 0);

    // Takes `bytes` bytes of vertices in `format`; with `own` the polygon
    // frees them (as an array of bytes made with new[]) when they are
    // replaced or the polygon goes. Only the batch's format can be drawn: any
    // other format, or a size that is not whole vertices, is refused (false,
    // an error line, the old vertices kept).
    bool setVertices(const void* data, int bytes, VertexFormat format, bool own);
    const void* getVertices() const { return _vertices; }
    int getVerticesSize() const { return _verticesSize; }
    int getVerticesCount() const;

    void doRender(const RenderState& state) override;
    void serialize(SerializeData* data) override;
    void deserialize(const DeserializeData* data) override;
    std::string dump() const override;

private:
    void freeVertices();

    const uint8_t* _vertices = nullptr;
    int _verticesSize = 0;
    bool _ownVertices = false;
    const VertexDeclaration* _vdecl = nullptr;
};

using spPolygon = intrusive_ptr<Polygon>;

}  // namespace engine
