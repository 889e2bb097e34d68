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

}  // namespace host
