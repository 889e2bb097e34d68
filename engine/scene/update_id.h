#pragma once
// The global update id: advanced once per frame by the host's frame loop, so
// that work shared by several owners (a tween holder reached twice) runs once
// per frame. Main thread only.

namespace engine::core {

int getUpdateId();
// Advances the id; see followingUpdateId.
void nextUpdateId();

// The id after the given one: one more, except that -1 is followed by 1, so
// that once advanced the id is never 0 again, and the largest id is followed
// by the smallest instead of overflowing.
constexpr int followingUpdateId(int id) {
    if (id == -1)
        return 1;
    if (id == 2147483647)
        return -2147483647 - 1;
    return id + 1;
}

}  // namespace engine::core
