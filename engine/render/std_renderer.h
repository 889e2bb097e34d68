#pragma once
// The batching renderer: turns textured quads, glyphs and vertex lists into
// as few GL draw calls as possible. Vertices collect in one pending store
// shared by every renderer and are drawn in one call until something the
// GPU must see changes (texture, shader variant, blend mode, custom shader,
// index mode) or the store reaches its limit. The setters compare before
// they end a batch, so repeating a setting costs nothing. Every GL state and
// draw call goes through the video driver. Main thread only.
#include <cstdint>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/geometry.h"
#include "engine/core/object.h"
#include "engine/render/blend_mode.h"
#include "engine/render/element_renderer.h"
#include "engine/render/native_texture.h"
#include "engine/render/vertex_declaration.h"

namespace engine {

class IVideoDriver;
class ShaderBasePre;
class ShaderProgram;
class UberShaderProgram;

// The view part of a projection alone, 16 floats in upload order: pixel
// (0, 0) to the centre offset (-width / 2, s·height / 2), with s = -1
// (top-left origin), or 1 with flipY.
void makeViewMatrix(float m[16], int width, int height, bool flipY);

class STDRenderer : public IElementRenderer {
public:
    // The process-wide renderer, made by the engine core after initialize().
    static STDRenderer* instance() { return _instance; }
    static void setInstance(STDRenderer* renderer) { _instance = renderer; }
    // 4 x 4 opaque white, nearest filtering: drawn with for missing textures.
    static spNativeTexture white;
    // 4 x 4 transparent black.
    static spNativeTexture invisible;

    // Null takes the process-wide driver.
    explicit STDRenderer(IVideoDriver* driver = nullptr);
    // Draws what is pending, then drops both textures. Errors while drawing
    // are logged here: a destructor cannot pass them on.
    ~STDRenderer() override;
    STDRenderer(const STDRenderer&) = delete;
    STDRenderer& operator=(const STDRenderer&) = delete;

    IVideoDriver* getDriver() const { return _driver; }

    const AffineTransform& getTransform() const { return _transform; }
    void setTransform(const AffineTransform& transform) { _transform = transform; }
    // Copies the matrix; it reaches GL as "mat" when a program is next made current.
    void setViewProjection(const float m[16]);
    const float* getViewProjection() const { return _vp; }
    // Pixel x from 0 to width onto -1 to 1, pixel y from 0 to height onto 1
    // to -1 (top-left origin), or onto -1 to 1 with flipY (render targets).
    void setOrthoViewProjection(int width, int height, bool flipY);

    // One quad under the current transform. Under PREMUL_ALPHA exactly, red,
    // green and blue are multiplied by alpha first.
    void addQuad(const Color& color, const RectF& source, const RectF& destination);
    // A quad under the current transform whose colour is already packed in
    // vertex order, written as it is (never premultiplied here): for drawers
    // of many quads that settle each quad's colour themselves.
    void addPackedQuad(uint32_t packedColor, const RectF& source, const RectF& destination);
    // A quad with a colour already packed in vertex order, never premultiplied.
    // A texture other than the base texture ends the batch and becomes it.
    void draw(const spNativeTexture& texture, uint32_t packedColor, const RectF& source,
              const RectF& destination) override;
    // Appends whole 32-bit words of vertex data (3 bytes append nothing).
    virtual void addVertices(const void* data, unsigned bytes);
    // An index into the pending vertices, for custom-index mode.
    void addCustomIndex(uint16_t index);

    // Draws the pending vertices as quads and empties the store.
    void flush();
    // Draws the pending vertices in the current index mode. In custom-index
    // mode without indices nothing is drawn and the vertices stay; indices
    // that point past the pending vertices are refused with an error line,
    // dropping both lists.
    void drawBatch();

    void setTexture(const spNativeTexture& base, bool premultiplied = true);
    void setTextures(const spNativeTexture& base, const spNativeTexture& alpha, bool basePremultiplied = true);
    void useSingleTexture(bool premultiplied = true);
    void setBlendMode(blend_mode mode);
    // Holds a reference to the piece until another replaces it: the actor
    // that handed it over may go, and the piece with it, before the batch
    // drawn with it is.
    void setShaderBasePre(ShaderBasePre* custom);
    void setUberShaderProgram(UberShaderProgram* program);
    // Makes the variant of the flags (with the current custom shader) current; the
    // renderer's own flags stay as they are.
    void setShaderFlags(int flags);
    void setCustomIndices(bool on);
    void beginSDFont(const Color& outline, float contrast, float offset, float outlineOffset);
    void endSDFont();
    void setShaderProgram(ShaderProgram* program);

    // Ends the predecessor (which flushes it), takes its view-projection and
    // starts from a clean state. Vertices another renderer left pending
    // without a flush are dropped.
    void begin(STDRenderer* predecessor = nullptr);
    // Flushes, and gives the predecessor a clean state to continue from.
    void end();
    // Blend mode off and no current program; nothing is flushed.
    void resetSettings();

    virtual void clearTextures();
    virtual void clearTexturesAndBlend();
    virtual void clearBlendMode();

    blend_mode getBlendMode() const { return _blend; }
    const spNativeTexture& getBaseTexture() const { return _base; }
    const spNativeTexture& getAlphaTexture() const { return _alpha; }
    int getShaderFlags() const { return _shaderFlags; }
    ShaderBasePre* getShaderBasePre() const { return _sbp.get(); }
    UberShaderProgram* getUberShaderProgram() const { return _uberShader; }
    ShaderProgram* getCurrentProgram() const { return _program; }
    bool isCustomIndices() const { return _customIndices; }
    STDRenderer* getPredecessor() const { return _previous; }

    // The shared batching data.
    static void initialize();
    static void restore();
    static void reset();
    static void release();
    static bool isReady();
    static size_t getPendingBytes();
    static size_t getCustomIndexCount();
    // Pending 32-bit words at which a quad batch is drawn: 12,000 (500 quads).
    static unsigned getBatchLimit();

protected:
    // Selects the variant and binds the textures before a batch is drawn.
    virtual void prepareDraw();
    // Back to a clean state: no program, identity transform, nothing pending,
    // blending off, no textures.
    void resetState();

    IVideoDriver* _driver = nullptr;
    int _shaderFlags = 0;

private:
    static STDRenderer* _instance;

    void appendQuad(uint32_t packedColor, const RectF& source, const RectF& destination);
    void drawPendingQuads();
    void drawPendingCustom();
    void drawInMode();

    AffineTransform _transform;
    STDRenderer* _previous = nullptr;
    bool _customIndices = false;
    const VertexDeclaration* _vdecl = nullptr;
    ShaderProgram* _program = nullptr;
    float _vp[16];
    spNativeTexture _base;
    spNativeTexture _alpha;
    blend_mode _blend = blend_disabled;
    UberShaderProgram* _uberShader = nullptr;
    intrusive_ptr<ShaderBasePre> _sbp;
};

}  // namespace engine
