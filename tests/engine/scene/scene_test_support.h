#pragma once
// Shared helpers of the scene tests: a minimal tween holder, a tween that
// records its hooks, an event log and a capture of the engine log.
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/scene/event.h"
#include "engine/scene/tween.h"
#include "engine/scene/tweens_holder.h"
#include "engine/scene/update_state.h"
#include "tests/support/stdout_capture.h"

namespace scene_test {

// Stands in for an actor: a holder with one float property.
class TestHolder : public engine::TweensHolder {
public:
    void detach() override { ++detachCount; }
    int detachCount = 0;
    float value = 0;
};

// Records every hook as text ("start", "update", "done", "loop") with the
// percent at the time of the call.
class RecordingTween : public engine::Tween {
public:
    std::vector<std::string> calls;
    std::vector<float> updatePercents;

protected:
    void onStart(engine::TweensHolder*) override { calls.push_back("start"); }
    void onUpdate(engine::TweensHolder*, const engine::UpdateState&) override {
        calls.push_back("update");
        updatePercents.push_back(getPercent());
    }
    void onDone(engine::TweensHolder*, const engine::UpdateState&) override { calls.push_back("done"); }
    void onLoopDone(engine::TweensHolder*, const engine::UpdateState&) override { calls.push_back("loop"); }
};

// Collects the events dispatched on a tween as short names with the engine
// step's state, in order: "loop", "update", "done", "begin", "end".
class EventLog {
public:
    void listenTo(engine::EventDispatcher& dispatcher);
    std::vector<std::string> names;
    std::string joined() const;
    int count(const std::string& name) const;
};

engine::UpdateState step(int dt, int iteration = 0, int time = 0);

// Advances the global update id, as the frame loop does once per frame.
void nextFrame();

using test_support::StdoutCapture;

}  // namespace scene_test
