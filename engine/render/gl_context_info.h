#pragma once
// What the current GL context is and can do, asked from the context itself
// rather than from the attributes that were requested when it was made.
namespace engine::gl {

// True when the version text belongs to an OpenGL ES context ("OpenGL ES ...").
bool isESVersionText(const char* version);
// The major version number in a GL_VERSION text (desktop "4.5 ..." or
// "OpenGL ES 3.2 ..."); 0 when it cannot be read.
int majorVersionOf(const char* version);
// True when the version text's "major.minor" is at least the one given.
bool versionAtLeast(const char* version, int major, int minor);
// True when the space-separated extension list names the extension exactly.
bool extensionListHas(const char* extensions, const char* name);
// Whether the GL_MIN and GL_MAX blend equations can be used: always on desktop
// GL and on OpenGL ES 3 and later, only with GL_EXT_blend_minmax on ES 2.
bool blendMinMaxSupported(const char* version, const char* extensions);

// The same questions put to the current context.
bool isOpenGLESContext();
bool hasExtension(const char* name);
bool currentContextHasBlendMinMax();

}  // namespace engine::gl
