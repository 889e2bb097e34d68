#pragma once
// A custom fragment-shader snippet that an actor can carry: GLSL text
// defining `lowp vec4 modify_base_pre(lowp vec4 base)`, named float
// parameters, an enabled switch, and the custom shader's own uber-shader variants.
// The uber shader compiles the custom shader into the variants it builds for it; the
// renderer sends the parameters before every batch drawn with those variants
// (a switched-off piece draws with the shared ones and sends nothing).
//
// The piece knows nothing of time: its parameters are tweened through the
// scene's ShaderTweens (engine/scene/draw/shader_tweens.h), which holds the
// tweens of one piece.
#include <map>
#include <string>

#include "engine/core/object.h"

namespace engine {

class ShaderProgram;

class ShaderBasePre : public Object {
public:
    static constexpr int kVariantSlots = 32;

    // Enabled, without source, parameters or variants.
    ShaderBasePre();
    // Deletes the variants it holds.
    ~ShaderBasePre() override;
    // Nothing depends on the custom shader's identity but its variants, which are not
    // shared: there is no copying.
    ShaderBasePre(const ShaderBasePre&) = delete;
    ShaderBasePre& operator=(const ShaderBasePre&) = delete;

    // Different text discards the compiled variants; the same text keeps them.
    void setSource(const std::string& text);
    std::string getSource() const { return _source; }
    const std::string& source() const { return _source; }

    void setEnabled(bool enabled) { _enabled = enabled; }
    bool isEnabled() const { return _enabled; }

    void setUniform(const std::string& name, float value) { _uniforms[name] = value; }
    // Throws std::runtime_error "uniform not found" for a name never set.
    float getUniform(const std::string& name) const;
    // In byte order of the names, the order the renderer sends them in.
    const std::map<std::string, float>& getUniforms() const { return _uniforms; }

    void releaseShaders();

    // The slot of a flag set (0 to 31), read and filled by the uber shader.
    intrusive_ptr<ShaderProgram>& variantSlot(int flags) { return _variants[flags]; }

private:
    bool _enabled = true;
    std::string _source;
    std::map<std::string, float> _uniforms;
    intrusive_ptr<ShaderProgram> _variants[kVariantSlots];
};

}  // namespace engine
