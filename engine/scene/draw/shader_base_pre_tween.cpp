#include "engine/scene/draw/shader_base_pre_tween.h"

namespace engine {

void TweenUniform::onStart(TweensHolder* client) {
    auto* custom = dynamic_cast<ShaderBasePre*>(client);
    if (!custom)
        return;
    try {
        _start = custom->getUniform(_name);
    } catch (...) {
        // Finished, so that its holder drops it instead of running it on from
        // a start value it never read.
        setStatus(status_finished);
        throw;
    }
    custom->setUniform(_name, _start + (_target - _start) * percentHook(0.0f));
}

void TweenUniform::onUpdate(TweensHolder* client, const UpdateState&) {
    if (auto* custom = dynamic_cast<ShaderBasePre*>(client))
        custom->setUniform(_name, _start + (_target - _start) * getPercent());
}

}  // namespace engine
