/*
 * Manages the life of a GL texture name and its optional framebuffer, and moves pixels from system
 * memory into it. The init variants release the old objects and store the new ones, mostly through
 * adopt, while trackName and untrackName keep a shared list of live textures in step with _id.
 * lock and unlock work on the optional copy in _copy: lock records flags and a rectangle, and
 * unlock uploads that rectangle after a write. updateRegion writes to GL directly and then brings
 * the copy up to date. GL calls act on the currently bound texture, so binding has to come before
 * parameters and uploads.
 */
#include "engine/render/native_texture_gles.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/render/gl_api.h"
#include "engine/render/memory_texture.h"
#include "engine/render/pixel_conversion.h"
#include "engine/render/texture_format_gl.h"
#include "engine/render/texture_upload.h"

namespace engine {

namespace {

// The part of the rectangle inside a width x height image; empty when they do not meet.
Rect clipTo(const Rect& rect, int width, int height) {
    // The 64-bit sums keep x + w from overflowing for rectangles near the int limits.
    const long long left = std::max<long long>(rect.x, 0);
    const long long top = std::max<long long>(rect.y, 0);
    const long long right = std::min<long long>((long long)rect.x + rect.w, width);
    const long long bottom = std::min<long long>((long long)rect.y + rect.h, height);
    if (right <= left || bottom <= top)
        return Rect(0, 0, 0, 0);
    return Rect(int(left), int(top), int(right - left), int(bottom - top));
}

void setDefaultParameters() {
    // GL's default minification filter expects mipmaps; with just level 0 uploaded, the texture
    // would be incomplete and could not be sampled properly.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// A view of the copy's pixels: tight rows of the texture's format.
ImageData copyView(std::vector<uint8_t>& copy, int width, int height, TextureFormat format) {
    return ImageData(width, height, width * getBytesPerPixel(format), format, copy.data());
}

// The textures that hold a GL texture name, in the order they took it.
// Never destroyed: textures held by other statics (the renderer's white
// texture) leave the list during the process's exit, after it would be gone.
std::vector<NativeTextureGLES*>& liveTextures() {
    static auto* textures = new std::vector<NativeTextureGLES*>();
    return *textures;
}

}  // namespace

std::vector<spNativeTexture> liveGLTextures() {
    std::vector<spNativeTexture> result;
    result.reserve(liveTextures().size());
    // The list itself holds raw pointers and keeps no texture alive; references are taken here,
    // for the result.
    for (NativeTextureGLES* texture : liveTextures())
        result.emplace_back(texture);
    return result;
}

void NativeTextureGLES::trackName() {
    // Names of 0 stay out of the list, and _tracked prevents a second entry.
    if (_id != 0 && !_tracked) {
        liveTextures().push_back(this);
        _tracked = true;
    }
}

void NativeTextureGLES::untrackName() {
    if (!_tracked)
        return;
    auto& textures = liveTextures();
    // _tracked guarantees that the search succeeds. Erasing in place, rather than swapping with
    // the last entry, preserves the order in which names were taken.
    textures.erase(std::find(textures.begin(), textures.end(), this));
    _tracked = false;
}

unsigned createGLTexture() {
    GLuint id = 0;
    // The new name stays bound on return, and the init methods rely on that for their uploads.
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    setDefaultParameters();
    ++createdTexturesCount;
    return id;
}

NativeTextureGLES::NativeTextureGLES() = default;

NativeTextureGLES::~NativeTextureGLES() { freeGLObjects(); }

void NativeTextureGLES::freeGLObjects() {
    // Comes before _id is cleared, so the list never shows a texture without a name. Zeroing _id
    // and _fbo below makes a second call harmless.
    untrackName();
    if (_id) {
        if (_counted)
            --createdTexturesCount;
        const GLuint id = _id;
        glDeleteTextures(1, &id);
        _id = 0;
        _counted = false;
    }
    if (_fbo) {
        // A framebuffer taken over by initAsFramebuffer is just forgotten, not deleted.
        if (_ownsFramebuffer) {
            const GLuint fbo = _fbo;
            glDeleteFramebuffers(1, &fbo);
        }
        _fbo = 0;
        _ownsFramebuffer = false;
    }
}

void NativeTextureGLES::release() {
    // Size, format and _copy survive a release; the init methods replace them.
    freeGLObjects();
    unregisterRestore();
}

void NativeTextureGLES::adopt(unsigned id, int width, int height, TextureFormat format, bool counted) {
    // Must run before the new values are stored, since it deletes the old name and resets the
    // framebuffer fields. The id passed in must therefore not be the name this texture already
    // holds.
    release();
    _copy.clear();
    _id = id;
    trackName();
    _counted = counted;
    _width = width;
    _height = height;
    _format = format;
}

void NativeTextureGLES::init(NativeTextureHandle handle, int width, int height, TextureFormat format) {
    // Not counted, but still owned: the name taken over is deleted on release like one generated
    // here.
    adopt(unsigned(handle), width, height, format, false);
}

void NativeTextureGLES::initAsFramebuffer(unsigned framebuffer, int width, int height) {
    adopt(0, width, height, TextureFormat::undefined, false);
    // Set after adopt, whose release would otherwise clear it again.
    _fbo = framebuffer;
    _ownsFramebuffer = false;
}

void NativeTextureGLES::init(int width, int height, TextureFormat format, bool renderTarget) {
    release();
    _copy.clear();
    if (width < 0 || height < 0) {
        log::errorFormatted("can't make a texture of %d x %d pixels", width, height);
        // Leaves a texture with no name and zero size, so later filter changes, unlocks and region
        // updates do nothing.
        adopt(0, 0, 0, TextureFormat::undefined, false);
        return;
    }
    const GLuint id = createGLTexture();
    const GLPixelFormat gl = textureFormatToGL(format);
    // For unknown and compressed formats the name exists, but no storage is allocated for it.
    if (gl.isKnown() && !gl.compressed) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GLint(gl.format), width, height, 0, gl.format, gl.type, nullptr);
    }

    GLuint fbo = 0;
    if (renderTarget) {
        GLint previous = 0;
        // The caller's framebuffer is remembered and bound again at the end. The viewport and
        // clear colour set below are not put back.
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
        glBindTexture(GL_TEXTURE_2D, 0);
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, id, 0);
        // An incomplete framebuffer is logged but kept, so getFramebuffer still returns it.
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            log::error("status != GL_FRAMEBUFFER_COMPLETE_OES");
        glViewport(0, 0, width, height);
        // A scissor rectangle left on by a caller would keep part of the new
        // image uncleared, and its contents are undefined until cleared.
        const bool scissor = glIsEnabled(GL_SCISSOR_TEST);
        if (scissor)
            glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        if (scissor)
            glEnable(GL_SCISSOR_TEST);
        glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
        glBindTexture(GL_TEXTURE_2D, 0);
    }

    // The texture is already out of the registry; adopting only stores.
    _id = id;
    trackName();
    // createGLTexture raised the count for this name, so freeing it has to lower the count again.
    _counted = true;
    _fbo = fbo;
    _ownsFramebuffer = fbo != 0;
    _width = width;
    _height = height;
    _format = format;
}

void NativeTextureGLES::init(const ImageData& source, bool keepCopy) {
    const GLuint id = createGLTexture();
    const GLPixelFormat gl = textureFormatToGL(source.format);
    bool uploaded = false;
    if (gl.isKnown() && gl.compressed) {
        // For compressed data, pitch times height must give the byte count of the whole image. It
        // is multiplied in 64 bits so that an int overflow can't pass the check below.
        const long long size = (long long)source.pitch * source.height;
        if (source.data == nullptr || size <= 0 || source.width < 0 || source.height < 0) {
            log::errorFormatted("can't upload compressed image of %d x %d pixels, %lld bytes", source.width,
                                source.height, size);
        } else {
            glCompressedTexImage2D(GL_TEXTURE_2D, 0, gl.format, source.width, source.height, 0, GLsizei(size),
                                   source.data);
            uploaded = true;
        }
    } else if (gl.isKnown() && isUploadableView(source, "can't upload image")) {
        uploadImage(source, gl.format, gl.type);
        uploaded = true;
    }

    // Adopted even when nothing was uploaded: the texture then has a name and the source's size,
    // but no pixels.
    adopt(id, source.width, source.height, source.format, true);
    glBindTexture(GL_TEXTURE_2D, 0);

    // Has to follow adopt, which clears _copy. A failed upload or a compressed image gets no copy,
    // so lock gives an empty view for it.
    if (keepCopy && uploaded && !gl.compressed && source.width > 0 && source.height > 0) {
        std::vector<uint8_t> scratch;
        const uint8_t* rows = tightRows(source, scratch);
        _copy.assign(rows, rows + size_t(tightRowBytes(source)) * size_t(source.height));
    }
}

void NativeTextureGLES::setLinearFilter(bool enable) {
    if (!_id)
        return;
    // The setting lives in the GL object, so an init that generates a new name returns to linear
    // filtering.
    const GLint filter = enable ? GL_LINEAR : GL_NEAREST;
    glBindTexture(GL_TEXTURE_2D, _id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
}

void NativeTextureGLES::setClampToEdge(bool enable) {
    if (!_id)
        return;
    const GLint wrap = enable ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    glBindTexture(GL_TEXTURE_2D, _id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
}

ImageData NativeTextureGLES::lock(int flags, const Rect* rect) {
    _lockFlags = flags;
    // Stored even when the view turns out empty, so unlock judges this lock and not an earlier
    // one. In a 64 x 64 texture, a 16 x 16 rectangle at (-8, 0) is recorded as 8 x 16 at (0, 0).
    _lockRect = clipTo(rect ? *rect : Rect(0, 0, _width, _height), _width, _height);
    if (_lockRect.isEmpty() || _copy.empty())
        return ImageData();
    return copyView(_copy, _width, _height, _format).getRect(_lockRect);
}

void NativeTextureGLES::unlock() {
    const bool write = (_lockFlags & kLockWrite) != 0;
    // Cleared at once, so a second unlock without a new lock uploads nothing.
    _lockFlags = 0;
    if (!write || _copy.empty() || _lockRect.isEmpty() || !_id)
        return;
    const GLPixelFormat gl = lookupTextureFormatGL(_format);
    if (!gl.isKnown() || gl.compressed)
        return;
    glBindTexture(GL_TEXTURE_2D, _id);
    // Errors left by others must not be taken for ours, and ours must not linger.
    while (glGetError() != GL_NO_ERROR) {
    }
    // Just the locked rectangle is sent; changes made elsewhere in the copy would not reach the
    // GPU.
    uploadSubImage(_lockRect.x, _lockRect.y, copyView(_copy, _width, _height, _format).getRect(_lockRect), gl.format,
                   gl.type);
    while (glGetError() != GL_NO_ERROR) {
    }
}

void NativeTextureGLES::updateRegion(int x, int y, const ImageData& source) {
    if (!_id)
        return;
    const GLPixelFormat gl = textureFormatToGL(_format);
    if (!gl.isKnown() || gl.compressed) {
        log::errorFormatted("can't update a region of a texture of format %d", int(_format));
        return;
    }
    if (!isUploadableView(source, "can't update texture region"))
        return;
    // For x = -3 the target starts at 0, and the visible part of the source then starts at its
    // column 3.
    const Rect target = clipTo(Rect(x, y, source.width, source.height), _width, _height);
    if (target.isEmpty())
        return;
    // The same cut, seen from the source's own corner.
    const ImageData visible = source.getRect(Rect(target.x - x, target.y - y, target.w, target.h));

    // Pixels of another format go through a memory texture of the texture's format.
    MemoryTexture converted;
    // After a conversion this view points into the buffer of converted, which is declared outside
    // the branch so that it outlives the upload and the copy below.
    ImageData pixels = visible;
    if (visible.format != _format) {
        if (!converted.init(visible.width, visible.height, _format))
            return;
        converted.updateRegion(0, 0, visible);
        pixels = converted.lock(kLockRead, nullptr);
    }
    glBindTexture(GL_TEXTURE_2D, _id);
    uploadSubImage(target.x, target.y, pixels, gl.format, gl.type);

    // Without this, a later write lock would show old pixels and its unlock would upload them over
    // the new ones. The rows come from pixels, not visible, because the copy is in the texture's
    // own format.
    if (!_copy.empty())
        copyImage(pixels, copyView(_copy, _width, _height, _format).getRect(target));
}

}  // namespace engine
