/*
 * Collects vertices in one shared store and hands them to the video driver in as few indexed draws
 * as possible. Adding calls append 32-bit words; setters such as setTexture first draw what is
 * pending under the old state, then record the new one. Drawing runs prepareDraw, which picks the
 * shader variant and applies the textures, and then the quad or the custom-index path. As the
 * store is shared, a renderer has to end before another begins, or its vertices are dropped. The
 * static functions manage the index buffers, the shader source and the two stock textures.
 */
#include "engine/render/std_renderer.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "engine/core/log.h"
#include "engine/fs/file.h"
#include "engine/render/gl_api.h"
#include "engine/render/memory_texture.h"
#include "engine/render/pixel_conversion.h"
#include "engine/render/shader_base_pre.h"
#include "engine/render/shader_program.h"
#include "engine/render/system_archive.h"
#include "engine/render/uber_shader_program.h"
#include "engine/render/video_driver.h"

namespace engine {

namespace {

// 3,000 quads use 12,000 vertices, so the highest index is 11,999. Above 16,384 quads the 16-bit
// indices would wrap.
constexpr unsigned kQuads = 3000;
constexpr unsigned kIndicesPerQuad = 6;
constexpr unsigned kVerticesPerQuad = 4;
// 48,000 bytes are 12,000 words, exactly the quad-mode limit, so filling a batch quad by quad does
// not reallocate the store.
constexpr size_t kReservedBytes = 48000;
constexpr unsigned kUnlimited = ~0u;

// A word of pending vertex data. Its constructor leaves it unset, so that
// the store grows by a quad without first zeroing the words the quad's
// vertices are written into next.
struct VertexWord {
    uint32_t bits;
    VertexWord() {}
};
// Sizes are converted between words and bytes by a plain factor of 4, and the store is passed on
// as raw bytes.
static_assert(sizeof(VertexWord) == 4);

// One set of batching data serves every renderer: a renderer that begins
// after another continues on the same store once the other has flushed.
struct BatchData {
    // Counted in 32-bit words, as is limit; a quad of VertexPCT2 takes 24 of them.
    std::vector<VertexWord> pending;
    std::vector<uint16_t> quadIndices;
    unsigned quadIndexBuffer = 0;
    unsigned limit = 0;
    std::vector<uint16_t> customIndices;
    unsigned customIndexBuffer = 0;
    // The longest index list uploaded since the buffer was made, and so the buffer's present size
    // in indices.
    size_t customUploaded = 0;
    std::vector<unsigned char> shaderSource;
    bool ready = false;
};

// Built on the first call, so it does not depend on the order in which static objects are
// constructed.
BatchData& batch() {
    static BatchData data;
    return data;
}

// 18,000 indices / 3 * 2 gives 12,000 words. With an empty index list the result would be 0 and
// each append would flush, so the list is built first.
unsigned quadModeLimit() { return unsigned(batch().quadIndices.size() / 3 * 2); }

// The quad index list does not need GL, so renderers over a driver that
// draws nothing work before (or without) initialize().
void ensureQuadIndices() {
    BatchData& data = batch();
    if (!data.quadIndices.empty())
        return;
    data.quadIndices.reserve(kQuads * kIndicesPerQuad);
    // Quad 1 gives 4, 5, 6, 6, 5, 7: two triangles sharing the edge between its second and third
    // vertices, which fits the corner order in appendQuad.
    for (unsigned q = 0; q < kQuads; ++q) {
        const auto v = uint16_t(q * kVerticesPerQuad);
        for (uint16_t index : {v, uint16_t(v + 1), uint16_t(v + 2), uint16_t(v + 2), uint16_t(v + 1), uint16_t(v + 3)})
            data.quadIndices.push_back(index);
    }
    // An unlimited value means a renderer is in custom-index mode, which must not start flushing
    // by size.
    if (data.limit != kUnlimited)
        data.limit = quadModeLimit();
}

void bindElementBuffer(unsigned buffer) {
    // Bound at every draw: other drawing code may have bound its own buffer
    // since, and a stale one would feed GL the wrong indices.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
}

// Returns null when there is no driver or it supplies no texture, so white and invisible can be
// null too.
spNativeTexture makeFilledTexture(const Color& color, const char* name) {
    IVideoDriver* driver = IVideoDriver::instance();
    spNativeTexture texture = driver ? driver->createTexture() : nullptr;
    if (!texture)
        return nullptr;
    MemoryTexture image;
    image.init(4, 4, TextureFormat::R8G8B8A8);
    fillImage(image.lock(Texture::kLockWrite, nullptr), color);
    texture->setName(name);
    texture->init(image.lock(Texture::kLockRead, nullptr), false);
    texture->setLinearFilter(false);
    return texture;
}

// release() acts on the texture itself, so it also takes effect while a renderer still holds a
// reference to it.
void dropTexture(spNativeTexture& texture) {
    if (texture)
        texture->release();
    texture = nullptr;
}

}  // namespace

STDRenderer* STDRenderer::_instance = nullptr;
spNativeTexture STDRenderer::white;
spNativeTexture STDRenderer::invisible;

void makeViewMatrix(float m[16], int width, int height, bool flipY) {
    const float s = flipY ? 1.0f : -1.0f;
    // The columns follow one another, which puts the offset in the last four values. For 800 x 600
    // without flipY, pixel (x, y) becomes (x - 400, 300 - y).
    const float values[16] = {1, 0, 0, 0, 0, s, 0, 0, 0, 0, 1, 0, -width / 2.0f, -s * height / 2.0f, 0, 1};
    std::memcpy(m, values, sizeof(values));
}

STDRenderer::STDRenderer(IVideoDriver* driver)
    : _driver(driver ? driver : IVideoDriver::instance()), _uberShader(&UberShaderProgram::instance()) {
    ensureQuadIndices();
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::memcpy(_vp, identity, sizeof(_vp));
    // Without a driver the declaration stays null, and the draw paths then discard pending
    // vertices instead of drawing them.
    if (_driver)
        _vdecl = _driver->getVertexDeclaration(VERTEX_PCT2);
}

STDRenderer::~STDRenderer() {
    try {
        if (!batch().pending.empty()) {
            // Within a destructor an override in a derived class is no longer reached; the
            // qualified name says so openly.
            STDRenderer::prepareDraw();
            drawPendingQuads();
        }
    } catch (const std::exception& e) {
        log::errorFormatted("renderer: pending vertices dropped: %s", e.what());
        // The error may have come before the store was emptied. Left there, these vertices would
        // be drawn later under another renderer's state.
        batch().pending.clear();
    }
    _base = nullptr;
    _alpha = nullptr;
}

void STDRenderer::setViewProjection(const float m[16]) { std::memcpy(_vp, m, sizeof(_vp)); }

void STDRenderer::setOrthoViewProjection(int width, int height, bool flipY) {
    const float s = flipY ? 1.0f : -1.0f;
    // A size of 0 counts as 1 to keep the divisions finite. For 800 x 600 without flipY, pixel
    // (200, 150) lands at (200 * 2 / 800 - 1, 1 - 150 * 2 / 600) = (-0.5, 0.5).
    const float w = width ? float(width) : 1.0f;
    const float h = height ? float(height) : 1.0f;
    const float values[16] = {2 / w, 0, 0, 0, 0, s * 2 / h, 0, 0, 0, 0, 1, 0, -1, -s, 0, 1};
    setViewProjection(values);
}

// The quad's four vertices go into the pending store, grown without a fill,
// in one copy the compiler writes in place: no call per quad but this one.
void STDRenderer::appendQuad(uint32_t packedColor, const RectF& source, const RectF& destination) {
    const float x = destination.getX(), y = destination.getY();
    const float w = destination.getWidth(), h = destination.getHeight();
    const float u = source.getX(), v = source.getY();
    const float sw = source.getWidth(), sh = source.getHeight();
    // The transform is applied here, so quads under different transforms can share a batch. A
    // destination at (10, 20) of size 30 x 40 gives (10, 20), (10, 60), (40, 20), (40, 60) before
    // it; the texture coordinates below must keep the same order.
    const Vector2 corners[4] = {
        _transform.transform(Vector2(x, y)),
        _transform.transform(Vector2(x, y + h)),
        _transform.transform(Vector2(x + w, y)),
        _transform.transform(Vector2(x + w, y + h)),
    };
    const float uvs[4][2] = {{u, v}, {u, v + sh}, {u + sw, v}, {u + sw, v + sh}};
    BatchData& shared = batch();
    constexpr size_t kQuadWords = sizeof(VertexPCT2) * kVerticesPerQuad / 4;
    const size_t at = shared.pending.size();
    shared.pending.resize(at + kQuadWords);
    VertexPCT2 vertices[4];
    for (int i = 0; i < 4; ++i)
        vertices[i] = VertexPCT2{corners[i].x, corners[i].y, 0.0f, packedColor, uvs[i][0], uvs[i][1]};
    std::memcpy(shared.pending.data() + at, vertices, sizeof(vertices));
    // The 500th quad brings the store to 12,000 words and draws it. In custom-index mode nothing
    // is drawn here, because indices still to be added may refer to these vertices by position.
    if (!_customIndices && shared.pending.size() >= shared.limit)
        flush();
}

void STDRenderer::addQuad(const Color& color, const RectF& source, const RectF& destination) {
    // The colour is settled when the quad is added, so the blend mode has to be set before.
    const Color c = _blend == blend_premultiplied_alpha ? color.premultiplied() : color;
    appendQuad(c.vertexWord(), source, destination);
}

void STDRenderer::addPackedQuad(uint32_t packedColor, const RectF& source, const RectF& destination) {
    appendQuad(packedColor, source, destination);
}

void STDRenderer::draw(const spNativeTexture& texture, uint32_t packedColor, const RectF& source,
                       const RectF& destination) {
    // Pending quads are drawn with whatever _base holds at that moment, hence the flush before it
    // changes. Unlike setTexture, this neither replaces a null texture by white nor touches the
    // shader flags.
    if (texture.get() != _base.get()) {
        flush();
        _base = texture;
    }
    appendQuad(packedColor, source, destination);
}

void STDRenderer::addVertices(const void* data, unsigned bytes) {
    // Rounds down: 30 bytes append 7 words and the last 2 bytes are ignored.
    const unsigned words = bytes / 4;
    if (words == 0 || !data)
        return;
    BatchData& shared = batch();
    const auto* source = static_cast<const VertexWord*>(data);
    shared.pending.insert(shared.pending.end(), source, source + words);
    if (!_customIndices && shared.pending.size() >= shared.limit)
        flush();
}

void STDRenderer::addCustomIndex(uint16_t index) { batch().customIndices.push_back(index); }

void STDRenderer::drawPendingQuads() {
    BatchData& shared = batch();
    if (shared.pending.empty())
        return;
    // Without a vertex size the quads cannot be counted; dropping the vertices keeps the store
    // from growing without end.
    if (!_driver || !_vdecl || _vdecl->size <= 0) {
        shared.pending.clear();
        return;
    }
    const size_t vertexSize = size_t(_vdecl->size);
    const size_t vertices = shared.pending.size() * 4 / vertexSize;
    // Only whole quads: the indices of a partial quad would point past the
    // pending vertices. A single large append is drawn in several calls, as
    // the index list covers 3,000 quads.
    size_t quads = vertices / kVerticesPerQuad;
    const size_t maxQuads = shared.quadIndices.size() / kIndicesPerQuad;
    const auto* bytes = reinterpret_cast<const uint8_t*>(shared.pending.data());
    bindElementBuffer(shared.quadIndexBuffer);
    // The vertex pointer moves past the quads already drawn, so the same indices serve again from
    // 0: 7,000 quads go out as 3,000, 3,000 and 1,000. After release() the index list may be
    // empty; the maxQuads test then prevents an endless loop with a count of 0.
    while (quads > 0 && maxQuads > 0) {
        const size_t count = std::min(quads, maxQuads);
        _driver->drawIndexed(IVideoDriver::PrimitiveType::Triangles, _vdecl, bytes, unsigned(count * kVerticesPerQuad),
                             shared.quadIndices.data(), unsigned(count * kIndicesPerQuad));
        bytes += count * kVerticesPerQuad * vertexSize;
        quads -= count;
    }
    // Vertices after the last whole quad go as well: of 10 vertices, 8 are drawn and 2 discarded.
    shared.pending.clear();
}

void STDRenderer::drawPendingCustom() {
    BatchData& shared = batch();
    if (shared.customIndices.empty())
        return;
    if (!_driver || !_vdecl || _vdecl->size <= 0) {
        shared.pending.clear();
        shared.customIndices.clear();
        return;
    }
    const size_t vertices = shared.pending.size() * 4 / size_t(_vdecl->size);
    // The largest index decides for the whole list: with 4 pending vertices it may be at most 3.
    const uint16_t highest = *std::max_element(shared.customIndices.begin(), shared.customIndices.end());
    if (highest >= vertices) {
        // GL would read vertex data past the end of the pending store.
        log::errorFormatted("renderer: index %u points past the %zu pending vertices; batch dropped", unsigned(highest),
                            vertices);
        shared.pending.clear();
        shared.customIndices.clear();
        return;
    }
    bindElementBuffer(shared.customIndexBuffer);
    if (shared.customIndexBuffer) {
        const auto bytes = GLsizeiptr(shared.customIndices.size() * sizeof(uint16_t));
        // glBufferSubData cannot enlarge a buffer, so only a list longer than any before gets new
        // storage. After 6 indices, a list of 12 reallocates, and a later one of 6 overwrites the
        // front.
        if (shared.customIndices.size() > shared.customUploaded) {
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, bytes, shared.customIndices.data(), GL_DYNAMIC_DRAW);
            shared.customUploaded = shared.customIndices.size();
        } else {
            glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, bytes, shared.customIndices.data());
        }
    }
    _driver->drawIndexed(IVideoDriver::PrimitiveType::Triangles, _vdecl, shared.pending.data(), unsigned(vertices),
                         shared.customIndices.data(), unsigned(shared.customIndices.size()));
    shared.pending.clear();
    shared.customIndices.clear();
}

void STDRenderer::drawInMode() {
    if (_customIndices)
        drawPendingCustom();
    else
        drawPendingQuads();
}

void STDRenderer::flush() {
    if (batch().pending.empty())
        return;
    prepareDraw();
    drawPendingQuads();
}

void STDRenderer::drawBatch() {
    // Runs even when nothing is pending, so the program and textures are selected for the caller
    // either way.
    prepareDraw();
    if (batch().pending.empty())
        return;
    drawInMode();
}

void STDRenderer::prepareDraw() {
    ShaderProgram* program = nullptr;
    if (_uberShader) {
        try {
            program = _uberShader->getShaderProgram(_shaderFlags, _sbp.get());
        } catch (...) {
            // Letting go of the custom piece keeps the next draw from failing on it again; the
            // caller still receives the error.
            _sbp = nullptr;
            throw;
        }
    }
    setShaderProgram(program);
    if (_uberShader)
        _uberShader->apply(_driver, _base, _alpha);
}

void STDRenderer::setShaderProgram(ShaderProgram* program) {
    // The driver hears only of changes. resetState() and resetSettings() set _program to null, so
    // the next program is sent again with its matrix even if it is the same one.
    if (program != _program && _driver) {
        _driver->setShaderProgram(program);
        _driver->setUniformMatrix("mat", _vp);
    }
    _program = program;
    // A switched-off piece draws with the shared plain variant; its values
    // would stay in that program for every actor drawn with it afterwards.
    if (program && _sbp && _sbp->isEnabled() && _driver) {
        for (const auto& [name, value] : _sbp->getUniforms())
            _driver->setUniformFloat(name.c_str(), value);
    }
}

void STDRenderer::setTexture(const spNativeTexture& base, bool premultiplied) {
    // A texture without a handle counts as missing. The comparison below uses the replacement, so
    // two missing textures in a row share one batch.
    const spNativeTexture texture = (!base || base->getHandle() == 0) ? white : base;
    int flags = _shaderFlags;
    // The flag works inversely: it is set for a texture whose colours are not premultiplied.
    if (premultiplied)
        flags &= ~UberShaderProgram::ALPHA_PREMULTIPLY;
    else
        flags |= UberShaderProgram::ALPHA_PREMULTIPLY;
    // An alpha texture from setTextures brings SEPARATE_ALPHA with it, so clearing the flag lets
    // the comparison below notice that the alpha texture goes away.
    flags &= ~UberShaderProgram::SEPARATE_ALPHA;
    if (flags != _shaderFlags || texture.get() != _base.get())
        flush();
    _shaderFlags = flags;
    _base = texture;
    _alpha = nullptr;
}

void STDRenderer::setTextures(const spNativeTexture& base, const spNativeTexture& alpha, bool basePremultiplied) {
    const spNativeTexture texture = (!base || base->getHandle() == 0) ? white : base;
    int flags = _shaderFlags;
    if (basePremultiplied)
        flags &= ~UberShaderProgram::ALPHA_PREMULTIPLY;
    else
        flags |= UberShaderProgram::ALPHA_PREMULTIPLY;
    if (alpha)
        flags |= UberShaderProgram::SEPARATE_ALPHA;
    else
        flags &= ~UberShaderProgram::SEPARATE_ALPHA;
    // A different alpha texture matters as much as a different base: quads
    // batched across the change would take their alpha from the wrong one.
    if (flags != _shaderFlags || texture.get() != _base.get() || alpha.get() != _alpha.get())
        flush();
    _shaderFlags = flags;
    _base = texture;
    _alpha = alpha;
}

void STDRenderer::useSingleTexture(bool premultiplied) {
    // Keeps the base texture and drops only the alpha one. If the premultiply flag changes as
    // well, the second flush finds the store empty and returns at once.
    if (_alpha) {
        flush();
        _alpha = nullptr;
        _shaderFlags &= ~UberShaderProgram::SEPARATE_ALPHA;
    }
    int flags = _shaderFlags;
    if (premultiplied)
        flags &= ~UberShaderProgram::ALPHA_PREMULTIPLY;
    else
        flags |= UberShaderProgram::ALPHA_PREMULTIPLY;
    if (flags != _shaderFlags)
        flush();
    _shaderFlags = flags;
}

void STDRenderer::setBlendMode(blend_mode mode) {
    if (mode == _blend)
        return;
    // The driver is told of the new mode right here, not at the next draw, so the pending quads
    // must go out first.
    flush();
    if (_driver) {
        if (mode != blend_disabled) {
            _driver->setBlendMode(mode);
            _driver->setState(IVideoDriver::State::Blend, 1);
        } else {
            _driver->setState(IVideoDriver::State::Blend, 0);
        }
    }
    _blend = mode;
}

void STDRenderer::setShaderBasePre(ShaderBasePre* custom) {
    if (custom == _sbp.get())
        return;
    // Must precede the assignment, which may destroy the old piece while pending quads still need
    // it.
    flush();
    _sbp = custom;
}

void STDRenderer::setUberShaderProgram(UberShaderProgram* program) {
    if (program == _uberShader)
        return;
    flush();
    _uberShader = program;
}

void STDRenderer::setShaderFlags(int flags) {
    // Neither flushes nor records the flags, so the next prepareDraw selects by _shaderFlags
    // again.
    setShaderProgram(_uberShader ? _uberShader->getShaderProgram(flags, _sbp.get()) : nullptr);
}

void STDRenderer::setCustomIndices(bool on) {
    if (on == _customIndices)
        return;
    // What is pending is drawn before the switch, since drawInMode() goes by the old value of
    // _customIndices.
    prepareDraw();
    if (!batch().pending.empty())
        drawInMode();
    _customIndices = on;
    // Custom batches end only on request, as their vertices and indices must be drawn together.
    batch().limit = on ? kUnlimited : quadModeLimit();
}

void STDRenderer::beginSDFont(const Color& outline, float contrast, float offset, float outlineOffset) {
    if (_alpha) {
        flush();
        _alpha = nullptr;
        _shaderFlags &= ~UberShaderProgram::SEPARATE_ALPHA;
    }
    int flags = _shaderFlags | UberShaderProgram::SDF;
    // The outline variant needs a strictly larger offset: 0.5 against 0.4 selects it, 0.5 against
    // 0.5 does not.
    if (offset > outlineOffset)
        flags |= UberShaderProgram::SDF_OUTLINE;
    if (flags != _shaderFlags)
        flush();
    _shaderFlags = flags;
    // The program has to be current before the uniforms below are set, as they go to the current
    // program. Recording the same flags above makes prepareDraw ask for this variant again.
    setShaderFlags(flags);
    if (_driver) {
        const float color[4] = {outline.r() / 255.0f, outline.g() / 255.0f, outline.b() / 255.0f,
                                outline.a() / 255.0f};
        _driver->setUniformVec4("sdf_outline_color", color, 1);
        const float params[4] = {offset, contrast, outlineOffset, contrast};
        _driver->setUniformVec4("sdf_params", params, 1);
    }
}

void STDRenderer::endSDFont() {
    // The glyphs still pending need the SDF variant, so they are drawn before its flags are
    // cleared.
    flush();
    _shaderFlags &= ~(UberShaderProgram::SDF | UberShaderProgram::SDF_OUTLINE);
    setShaderFlags(_shaderFlags);
}

void STDRenderer::resetState() {
    // The shader flags, the custom piece, the view-projection and the index mode are kept.
    _program = nullptr;
    _transform = AffineTransform::identity();
    batch().pending.clear();
    // Indices only mean something for the vertices just dropped.
    batch().customIndices.clear();
    clearBlendMode();
    if (_driver)
        _driver->setState(IVideoDriver::State::Blend, 0);
    clearTexturesAndBlend();
}

void STDRenderer::begin(STDRenderer* predecessor) {
    _previous = predecessor;
    if (predecessor) {
        // Must come before resetState() below, which empties the shared store and would lose the
        // predecessor's vertices.
        predecessor->end();
        setViewProjection(predecessor->getViewProjection());
    }
    resetState();
}

void STDRenderer::end() {
    // Comes first for the same reason: the predecessor's resetState() clears the store both
    // renderers use.
    flush();
    if (_previous) {
        _previous->resetState();
        // Cuts the predecessor's own link, so ending it later does not reset a renderer further
        // back.
        _previous->_previous = nullptr;
    }
}

// Unlike resetState(), this leaves the pending vertices, textures and transform alone.
void STDRenderer::resetSettings() {
    clearBlendMode();
    if (_driver)
        _driver->setState(IVideoDriver::State::Blend, 0);
    _program = nullptr;
}

void STDRenderer::clearTextures() {
    _base = nullptr;
    _alpha = nullptr;
}

void STDRenderer::clearTexturesAndBlend() {
    clearTextures();
    _blend = blend_disabled;
}

// Changes only the remembered mode; resetState() and resetSettings() switch blending off in the
// driver themselves.
void STDRenderer::clearBlendMode() { _blend = blend_disabled; }

void STDRenderer::initialize() {
    BatchData& shared = batch();
    // Needed again here because release() empties the list.
    ensureQuadIndices();
    if (shared.limit != kUnlimited)
        shared.limit = quadModeLimit();

    GLuint buffers[2] = {};
    glGenBuffers(2, buffers);
    shared.quadIndexBuffer = buffers[0];
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, shared.quadIndexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(shared.quadIndices.size() * sizeof(uint16_t)),
                 shared.quadIndices.data(), GL_STATIC_DRAW);
    shared.customIndexBuffer = buffers[1];
    // The new buffer has no storage yet; 0 makes the first custom batch allocate it.
    shared.customUploaded = 0;

    if (shared.pending.capacity() * 4 < kReservedBytes)
        shared.pending.reserve(kReservedBytes / 4);

    file::ByteBuffer source;
    // A shader.glsl among the ordinary files takes precedence over the one in the system archive.
    // If neither yields text, the error is logged and the setup continues with an empty source.
    file::readFile("shader.glsl", source, Silent);
    if (source.empty())
        readSystemArchiveFile("system/shader.glsl", source);
    if (source.empty())
        log::error("renderer: no uber shader source (shader.glsl) found");
    shared.shaderSource.assign(source.begin(), source.end());
    UberShaderProgram::instance().init(shared.shaderSource, "", "");

    restore();
}

// The counterpart of reset(): makes the two textures anew and reports ready, without touching the
// index buffers or the shader source.
void STDRenderer::restore() {
    white = makeFilledTexture(Color(255, 255, 255, 255), "!renderer. white");
    invisible = makeFilledTexture(Color(0, 0, 0, 0), "!renderer. invisible");
    batch().ready = true;
}

// Keeps the index buffers, the shader source and any pending vertices, so restore() does not have
// to load or upload them again.
void STDRenderer::reset() {
    batch().ready = false;
    dropTexture(white);
    dropTexture(invisible);
    UberShaderProgram::instance().releaseShaders();
}

// Deletes the instance, so one given to setInstance() must come from new and must not be deleted
// elsewhere as well.
void STDRenderer::release() {
    // The renderer draws what it still holds while the buffers exist.
    delete _instance;
    _instance = nullptr;
    BatchData& shared = batch();
    GLuint buffers[2] = {shared.quadIndexBuffer, shared.customIndexBuffer};
    // GL ignores the name 0 here, so this also works when the buffers were never made.
    glDeleteBuffers(2, buffers);
    shared.quadIndexBuffer = 0;
    shared.customIndexBuffer = 0;
    shared.customUploaded = 0;
    // An empty list makes the next constructor or initialize() build it again.
    shared.quadIndices.clear();
    UberShaderProgram::instance().releaseShaders();
    shared.shaderSource.clear();
    dropTexture(white);
    dropTexture(invisible);
    shared.ready = false;
}

bool STDRenderer::isReady() { return batch().ready; }

size_t STDRenderer::getPendingBytes() { return batch().pending.size() * 4; }

size_t STDRenderer::getCustomIndexCount() { return batch().customIndices.size(); }

unsigned STDRenderer::getBatchLimit() { return batch().limit; }

}  // namespace engine
