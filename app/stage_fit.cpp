#include "app/stage_fit.h"

#include <algorithm>

namespace host {

StageFit computeStageFit(int drawableWidth, int drawableHeight, float stageWidth, float stageHeight, bool flipped) {
    StageFit fit;
    if (!(stageWidth > 0) || !(stageHeight > 0) || drawableWidth <= 0 || drawableHeight <= 0)
        return fit;
    const float sx = float(drawableWidth) / stageWidth;
    const float sy = float(drawableHeight) / stageHeight;
    const float s = std::min(sx, sy);
    fit.scale = s;
    fit.x = sx > s ? 0.5f * (float(drawableWidth) - stageWidth * s) : 0.0f;
    fit.y = sy > s ? 0.5f * (float(drawableHeight) - stageHeight * s) : 0.0f;
    if (flipped) {
        // Turned about its origin by the negative scale, the stage spans
        // [x - W*s, x]: adding the scaled size puts it back on the window
        // (the unscaled size would be right only at scale 1).
        fit.scale = -s;
        fit.x += stageWidth * s;
        fit.y += stageHeight * s;
    }
    return fit;
}

}  // namespace host
