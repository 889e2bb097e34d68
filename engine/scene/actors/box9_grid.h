#pragma once
// The grid a nine-slice sprite draws: where its columns and rows lie in the
// actor and which part of the texture each shows. Two guides per axis cut the
// frame into a first border, a middle segment and a last border; the borders
// keep their size, the middle is stretched or repeated to fill the actor.
// Kept apart from the actor so the arithmetic can be checked on its own.
#include <vector>

#include "engine/core/geometry.h"

namespace engine {

enum class Box9Mode : int {
    Tiling = 0,      // whole repetitions; the drawing may end short of the actor
    TilingFull = 1,  // whole repetitions, then one squeezed into what is left
    Stretching = 2,  // one stretched copy between the borders
};

struct Box9Axis {
    float size = 0;         // actor width or height
    float source = 0;       // frame source rectangle start (texture coordinates)
    float sourceSize = 0;   // and its extent (negative when flipped)
    float dest = 0;         // frame destination rectangle start (frame units)
    float destSize = 0;     // and its extent
    float frameSize = 0;    // the frame's full width or height
    float guide1 = 0;       // start of the middle segment
    float guide2 = 0;       // its end; 0 stands for frameSize
    int mode = int(Box9Mode::Stretching);
};

struct Box9AxisGrid {
    float coords[4] = {};           // texture coordinate of frame start, guide 1, guide 2, frame end
    std::vector<float> positions;   // column (or row) boundaries in actor units
};

// Repetitions beyond this many fall back to stretching: a middle segment that
// is tiny against the actor would otherwise build a grid of millions of quads.
constexpr int kBox9MaxRepetitions = 4096;

// Fills the grid of one axis. A tiling mode whose middle segment has no
// positive width (or would repeat more than the limit above) is laid out as
// stretching, since repeating it could never reach the last border.
void buildBox9Axis(const Box9Axis& axis, Box9AxisGrid& grid);

// The texture span (start, end) shown by column j of a grid of `count`
// columns: the first border, the last border or the middle segment.
void box9SourceSpan(const Box9AxisGrid& grid, int j, int count, float& start, float& end);

}  // namespace engine
