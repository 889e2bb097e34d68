/*
 * Drives a stage by hand and builds the data its actors need. Time runs through one tick counter
 * shared by the whole test program: a frame first moves it, then takes a new update id, then
 * updates the stage, so that the update sees both. Animations and hit masks are built in memory
 * without textures or files.
 */
#include "actors_test_support.h"

#include "engine/core/engine_time.h"
#include "engine/scene/update_id.h"

namespace actors_test {

void touch(engine::Stage& stage, int type, float x, float y, int pointer) {
    engine::TouchEvent event(type, true, engine::Vector2(x, y));
    event.index = static_cast<uint8_t>(pointer);
    stage.handleEvent(&event);
}

namespace {
uint32_t gTicks = 1000;
}  // namespace

void advanceTime(uint32_t ms) {
    // The first step only takes the reading.
    static bool started = false;
    if (!started) {
        engine::advanceTimeMS(gTicks);
        started = true;
    }
    gTicks += ms;
    engine::advanceTimeMS(gTicks);
}

void advanceTimeTo(int32_t time) {
    advanceTime(0);
    // Unsigned subtraction wraps, so a target below the current time is reached by going round:
    // from 100 to 50 takes 2^32 - 50 ms.
    const uint32_t delta = uint32_t(time) - uint32_t(engine::getTimeMS());
    // Two steps: one step of more than 2^31 ms would read as going backwards.
    advanceTime(delta / 2);
    advanceTime(delta - delta / 2);
}

void frame(engine::Stage& stage, int ms) {
    advanceTime(ms);
    engine::core::nextUpdateId();
    stage.update();
}

engine::intrusive_ptr<engine::ResAnim> makeAnim(engine::Resource* atlas, int columns, int rows, float w, float h) {
    engine::intrusive_ptr<engine::ResAnim> anim(new engine::ResAnim(atlas));
    engine::ResAnim::Frames frames;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            engine::AnimationFrame frame;
            frame.initCell(nullptr, column, row, engine::Diffuse(), engine::RectF(0, 0, 1, 1),
                           engine::RectF(0, 0, w, h), engine::Vector2(w, h));
            frames.push_back(frame);
        }
    }
    anim->initFrames(frames, columns, engine::Vector2(1, 1), engine::Vector2(1, 1));
    return anim;
}

engine::HitTestData makeMask(const std::vector<std::string>& rows, std::vector<uint8_t>& storage, int pitch) {
    const int w = rows.empty() ? 0 : int(rows[0].size());
    const int h = int(rows.size());
    if (pitch == 0)
        pitch = ((w + 31) / 32) * 4;
    storage.assign(size_t(pitch) * size_t(h), 0);
    // Rows are built of 4-byte words with the lowest bit first: cell 35 of row 0 sets bit 3 of
    // byte 4. Cells beyond the pitch are dropped.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < int(rows[y].size()) && x / 8 < pitch; ++x)
            if (rows[y][x] == '#')
                storage[size_t(y) * pitch + size_t(x / 32) * 4 + size_t((x % 32) / 8)] |= uint8_t(1u << (x % 8));
    engine::HitTestData mask;
    mask.data = storage.data();
    mask.w = int16_t(w);
    mask.h = int16_t(h);
    mask.pitch = uint8_t(pitch);
    return mask;
}

}  // namespace actors_test
