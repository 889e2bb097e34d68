#include "engine/scene/draw/shader_base_pre_tween.h"

namespace engine {

void TweenUniform::onStart(TweensHolder* client) {
    auto* tweens = dynamic_cast<ShaderTweens*>(client);
    if (!tweens)
        return;
    ShaderBasePre* custom = tweens->piece();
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
    if (auto* tweens = dynamic_cast<ShaderTweens*>(client))
        tweens->piece()->setUniform(_name, _start + (_target - _start) * getPercent());
}

}  // namespace engine
