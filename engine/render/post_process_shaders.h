#pragma once
// The pass programs of post-processing, built from the GLSL files of the
// embedded system archive: a vertical and a horizontal 15-tap Gaussian blur
// whose output is the vertex colour shaped by the blurred alpha, and a
// plain blit. Effects draw full-target passes with them. Main thread only.
#include "engine/core/color.h"
#include "engine/core/rect.h"
#include "engine/render/native_texture.h"

namespace engine {

class ShaderProgramGL;

// Builds the three programs once (until freed). A source that does not
// compile throws "can't compile shader: ..."; a failed link is logged and
// leaves that program with the name 0.
void buildPostProcessShaders();
// Deletes the programs; the next build makes them again.
void freePostProcessShaders();
bool arePostProcessShadersBuilt();

// Null until built.
ShaderProgramGL* getPostProcessVerticalBlur();
ShaderProgramGL* getPostProcessHorizontalBlur();
ShaderProgramGL* getPostProcessBlit();

// One quad over the whole destination rectangle of `destination` (cleared
// to transparent first), sampling the source rectangle of `source` (texels),
// drawn with the driver's current program in the given colour.
void drawPostProcessPass(const spNativeTexture& source, const Rect& sourceRect, const spNativeTexture& destination,
                         const Rect& destinationRect, const Color& color);

}  // namespace engine
