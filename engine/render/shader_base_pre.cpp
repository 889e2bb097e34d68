/*
 * Keeps a shader snippet's text, its named float values and the variants compiled from it,
 * dropping those variants when the text changes or the object dies.
 */
#include "engine/render/shader_base_pre.h"

#include <stdexcept>

#include "engine/render/shader_program.h"

namespace engine {

ShaderBasePre::ShaderBasePre() = default;

ShaderBasePre::~ShaderBasePre() {
    releaseShaders();
    _uniforms.clear();
    _source.clear();
}

void ShaderBasePre::setSource(const std::string& text) {
    if (text == _source)
        return;
    releaseShaders();
    _source = text;
}

float ShaderBasePre::getUniform(const std::string& name) const {
    const auto found = _uniforms.find(name);
    if (found == _uniforms.end())
        throw std::runtime_error("uniform not found");
    return found->second;
}

void ShaderBasePre::releaseShaders() {
    // Gives up this object's reference and leaves the slot empty, ready to be filled again.
    for (auto& variant : _variants)
        variant = nullptr;
}

}  // namespace engine
