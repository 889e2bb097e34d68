/*
 * Fixes the piece at construction, so piece() never returns null.
 */
#include "engine/scene/draw/shader_tweens.h"

namespace engine {

ShaderTweens::ShaderTweens(ShaderBasePre* piece) : _piece(piece ? piece : new ShaderBasePre) {}

}  // namespace engine
