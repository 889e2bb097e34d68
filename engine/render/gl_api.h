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

// Sync objects (OpenGL 3.2, ARB_sync, OpenGL ES 3.0) and program binaries
// (OpenGL 4.1, ARB_get_program_binary, OpenGL ES 3.0), reached through
// SDL_GL_GetProcAddress where the context offers them; the ES 2 headers
// lack their values, which are the same everywhere.
#ifndef GL_SYNC_GPU_COMMANDS_COMPLETE
#define GL_SYNC_GPU_COMMANDS_COMPLETE 0x9117
#endif
#ifndef GL_SYNC_FLUSH_COMMANDS_BIT
#define GL_SYNC_FLUSH_COMMANDS_BIT 0x00000001
#endif
#ifndef GL_SYNC_STATUS
#define GL_SYNC_STATUS 0x9114
#endif
#ifndef GL_SIGNALED
#define GL_SIGNALED 0x9119
#endif
#ifndef GL_ALREADY_SIGNALED
#define GL_ALREADY_SIGNALED 0x911A
#endif
#ifndef GL_TIMEOUT_EXPIRED
#define GL_TIMEOUT_EXPIRED 0x911B
#endif
#ifndef GL_CONDITION_SATISFIED
#define GL_CONDITION_SATISFIED 0x911C
#endif
#ifndef GL_WAIT_FAILED
#define GL_WAIT_FAILED 0x911D
#endif
#ifndef GL_PROGRAM_BINARY_RETRIEVABLE_HINT
#define GL_PROGRAM_BINARY_RETRIEVABLE_HINT 0x8257
#endif
#ifndef GL_PROGRAM_BINARY_LENGTH
#define GL_PROGRAM_BINARY_LENGTH 0x8741
#endif
#ifndef GL_NUM_PROGRAM_BINARY_FORMATS
#define GL_NUM_PROGRAM_BINARY_FORMATS 0x87FE
#endif
