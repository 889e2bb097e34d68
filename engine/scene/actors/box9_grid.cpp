#include "engine/scene/actors/box9_grid.h"

#include <algorithm>

namespace engine {

namespace {

// Between a and b in either order: a flipped frame's source runs backwards,
// and the guides must still land inside it.
float clampBetween(float value, float a, float b) {
    const float low = std::min(a, b);
    const float high = std::max(a, b);
    return std::clamp(value, low, high);
}

bool tiles(int mode) { return mode == int(Box9Mode::Tiling) || mode == int(Box9Mode::TilingFull); }

// Whether repeating a middle of width m from x1 stays within the limit.
bool repetitionsBounded(float x1, float m, float lastBorderStart) {
    if (!(m > 0))
        return false;
    const double count = (double(lastBorderStart) - double(x1)) / double(m);
    return count <= double(kBox9MaxRepetitions);
}

}  // namespace

void buildBox9Axis(const Box9Axis& axis, Box9AxisGrid& grid) {
    const float W = axis.size;
    const float fw = axis.frameSize;
    const float x1 = axis.guide1;
    const float x2 = axis.guide2 == 0 ? fw : axis.guide2;
    const float dx = axis.dest;
    const float dw = axis.destSize;
    const float sx = axis.source;
    const float sw = axis.sourceSize;

    const float rb = fw - x2;
    const float rs = W - rb;
    const float m = x2 - x1;
    // A middle of zero width has no stretch factor; the borders then keep
    // their places instead of flying off to infinity.
    const float k = m != 0 ? (rs - x1) / m : 1.0f;

    const float left = dx > x1 ? (dx - x1) * k + x1 : dx;
    const float right = x2 > dx + dw ? (dx + dw - x1) * k + x1 : W - (fw - (dx + dw));

    grid.coords[0] = sx;
    grid.coords[3] = sx + sw;
    if (dw != 0) {
        grid.coords[1] = clampBetween((x1 - dx) * sw / dw + sx, sx, sx + sw);
        grid.coords[2] = clampBetween((x2 - dx) * sw / dw + sx, sx, sx + sw);
    } else {
        grid.coords[1] = sx;
        grid.coords[2] = sx + sw;
    }

    std::vector<float>& xs = grid.positions;
    xs.clear();
    xs.push_back(left);
    xs.push_back(std::max(x1, left));

    int mode = axis.mode;
    if (tiles(mode) && !repetitionsBounded(x1, m, rs))
        mode = int(Box9Mode::Stretching);

    if (mode == int(Box9Mode::Stretching)) {
        xs.push_back(std::min(rs, right));
        xs.push_back(right);
    } else if (tiles(mode)) {
        float p = x1;
        for (;;) {
            const float next = p + m;
            // A sum that no longer grows (float precision) would never pass rs.
            if (!(next <= rs) || next == p)
                break;
            p = next;
            xs.push_back(p);
        }
        if (mode == int(Box9Mode::Tiling)) {
            xs.push_back(p + rb - left);
        } else {
            xs.push_back(rs);
            xs.push_back(W - left);
        }
    }
}

void box9SourceSpan(const Box9AxisGrid& grid, int j, int count, float& start, float& end) {
    if (j == 0) {
        start = grid.coords[0];
        end = grid.coords[1];
    } else if (j == count - 1) {
        start = grid.coords[2];
        end = grid.coords[3];
    } else {
        start = grid.coords[1];
        end = grid.coords[2];
    }
}

}  // namespace engine
