#include "engine/render/gl_context_info.h"

#include <cstdlib>
#include <cstring>

#include "engine/render/gl_api.h"

namespace engine::gl {

namespace {

const char* glText(GLenum name) {
    const GLubyte* text = glGetString(name);
    return text ? reinterpret_cast<const char*>(text) : "";
}

constexpr const char kESPrefix[] = "OpenGL ES";

}  // namespace

bool isESVersionText(const char* version) {
    return version && std::strncmp(version, kESPrefix, sizeof(kESPrefix) - 1) == 0;
}

int majorVersionOf(const char* version) {
    if (!version)
        return 0;
    const char* p = version;
    // "OpenGL ES 3.2" and "OpenGL ES-CM 1.1" put the number after the prefix.
    if (isESVersionText(p)) {
        p += sizeof(kESPrefix) - 1;
        while (*p && (*p < '0' || *p > '9'))
            ++p;
    }
    if (*p < '0' || *p > '9')
        return 0;
    return int(std::strtol(p, nullptr, 10));
}

bool extensionListHas(const char* extensions, const char* name) {
    if (!extensions || !name || !*name)
        return false;
    const size_t length = std::strlen(name);
    for (const char* p = extensions; (p = std::strstr(p, name)) != nullptr; p += length) {
        const bool startsWord = p == extensions || p[-1] == ' ';
        const bool endsWord = p[length] == ' ' || p[length] == 0;
        if (startsWord && endsWord)
            return true;
    }
    return false;
}

bool blendMinMaxSupported(const char* version, const char* extensions) {
    if (!isESVersionText(version))
        return true;
    return majorVersionOf(version) >= 3 || extensionListHas(extensions, "GL_EXT_blend_minmax");
}

bool isOpenGLESContext() { return isESVersionText(glText(GL_VERSION)); }

bool hasExtension(const char* name) { return extensionListHas(glText(GL_EXTENSIONS), name); }

bool currentContextHasBlendMinMax() { return blendMinMaxSupported(glText(GL_VERSION), glText(GL_EXTENSIONS)); }

}  // namespace engine::gl
