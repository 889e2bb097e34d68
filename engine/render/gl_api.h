#pragma once
// The one place that brings in the GL entry points. The drawing path keeps to
// the OpenGL ES 2.0 set of calls and constants, which an OpenGL 2.x
// compatibility context offers as well, so one driver serves both.
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

// The minimum and maximum blend equations: core in desktop GL and in
// OpenGL ES 3, an extension (GL_EXT_blend_minmax) in OpenGL ES 2. The values
// are the same everywhere.
#ifndef GL_MIN_EXT
#define GL_MIN_EXT 0x8007
#endif
#ifndef GL_MAX_EXT
#define GL_MAX_EXT 0x8008
#endif
