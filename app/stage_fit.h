#pragma once
// Where the stage goes in the window: scaled uniformly to fit the drawable
// size and centred along the axis with room to spare; a flipped screen is
// turned by 180 degrees, through a negative scale, about the window's centre.
namespace host {

struct StageFit {
    float scale = 1;  // negative when flipped
    float x = 0;
    float y = 0;
};

// A stage or drawable without area keeps scale 1 at the origin.
StageFit computeStageFit(int drawableWidth, int drawableHeight, float stageWidth, float stageHeight, bool flipped);

struct StageSize {
    float width = 0;
    float height = 0;
};

// The stage's size for a window of the drawable size on a display of the
// display's size: the display's size, widened or heightened to the
// window's shape, so that the stage fills the window at the scale the
// display is shown at and leaves no bars. A window of the display's shape
// (full screen, or the default window) keeps the display's size; an
// 800 x 480 window on a 1280 x 720 display gets 1280 x 768, shown at
// 0.625, so that a game laid out in 800 x 480 points across the stage is
// drawn at scale 1. Without area on either side, the display's size.
StageSize stageSizeForWindow(int drawableWidth, int drawableHeight, int displayWidth, int displayHeight);

}  // namespace host
