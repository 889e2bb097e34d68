#include "app/stage_fit.h"

#include <algorithm>
#include <cmath>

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

StageSize stageSizeForWindow(int drawableWidth, int drawableHeight, int displayWidth, int displayHeight) {
    StageSize size{float(displayWidth), float(displayHeight)};
    if (drawableWidth <= 0 || drawableHeight <= 0 || displayWidth <= 0 || displayHeight <= 0)
        return size;
    const float s = std::min(float(drawableWidth) / float(displayWidth), float(drawableHeight) / float(displayHeight));
    // The axis with room to spare grows, in whole points, by the bars it
    // would have had; the other keeps the display's size exactly. Bars of
    // less than a pixel (a window of the display's shape, its size rounded)
    // are none.
    if (float(drawableWidth) - float(displayWidth) * s >= 1.0f)
        size.width = std::round(float(drawableWidth) / s);
    else if (float(drawableHeight) - float(displayHeight) * s >= 1.0f)
        size.height = std::round(float(drawableHeight) / s);
    return size;
}

}  // namespace host
