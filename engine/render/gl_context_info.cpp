/*
 * Answers questions about a GL context by parsing its version and extension texts. The parsing
 * functions take plain strings and need no context; the three at the end feed them the texts of
 * the current one, so they need a context on the calling thread.
 */
#include "engine/render/gl_context_info.h"

#include <cstdlib>
#include <cstring>

#include "engine/render/gl_api.h"

namespace engine::gl {

namespace {

const char* glText(GLenum name) {
    const GLubyte* text = glGetString(name);
    // glGetString gives null on an error, for instance without a context; the empty text then
    // reads as version 0 with no extensions.
    return text ? reinterpret_cast<const char*>(text) : "";
}

constexpr const char kESPrefix[] = "OpenGL ES";

}  // namespace

bool isESVersionText(const char* version) {
    return version && std::strncmp(version, kESPrefix, sizeof(kESPrefix) - 1) == 0;
}

namespace {

// Where the version number starts, or null when the text has none.
const char* versionNumber(const char* version) {
    if (!version)
        return nullptr;
    const char* p = version;
    // "OpenGL ES 3.2" and "OpenGL ES-CM 1.1" put the number after the prefix.
    if (isESVersionText(p)) {
        p += sizeof(kESPrefix) - 1;
        while (*p && (*p < '0' || *p > '9'))
            ++p;
    }
    return *p >= '0' && *p <= '9' ? p : nullptr;
}

}  // namespace

int majorVersionOf(const char* version) {
    const char* p = versionNumber(version);
    return p ? int(std::strtol(p, nullptr, 10)) : 0;
}

bool versionAtLeast(const char* version, int major, int minor) {
    const char* p = versionNumber(version);
    if (!p)
        return false;
    char* end = nullptr;
    const long found = std::strtol(p, &end, 10);
    // "OpenGL ES 3.2" is at least 2.9 because 3 > 2 settles it; the minor number counts only when
    // the majors are equal.
    if (found != major)
        return found > major;
    return *end == '.' && std::strtol(end + 1, nullptr, 10) >= minor;
}

bool extensionListHas(const char* extensions, const char* name) {
    if (!extensions || !name || !*name)
        return false;
    const size_t length = std::strlen(name);
    // A hit inside a longer name fails the word test and the search goes on behind it. An empty
    // name would advance by zero, hence the check above.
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
