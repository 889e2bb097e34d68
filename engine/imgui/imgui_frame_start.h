#pragma once
// What a frame of the current context needs before NewFrame, or the library
// stops the process: a built font atlas, a time step above 0, a display
// size not below 0, keyboard navigation only with the space key mapped, and
// style values in their ranges (values out of range that scripts set are
// brought back in; a style or IO number that is not finite is the
// default's). Nothing without a context.
namespace engine::imgui {

void prepareNewFrame();

// Whether a style number is one the library can take: finite, and within
// +-1,000,000 (a rounding made of a larger one reaches the table of circle
// segments past the int range).
bool usableStyleNumber(float value);
// Whether an IO font scale is: above 0 and at most 100.
bool usableFontScale(float value);

}  // namespace engine::imgui
