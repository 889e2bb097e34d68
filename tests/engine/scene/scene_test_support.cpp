/*
 * Gives scene tests what they need to move time by hand and compare the outcome as text: tween
 * events become short words in a list, and update states and ids are made on request.
 */
#include "scene_test_support.h"

#include <algorithm>

#include "engine/scene/event_ids.h"
#include "engine/scene/update_id.h"

namespace scene_test {

// The callables keep a pointer to this log, so it must outlive their registration.
void EventLog::listenTo(engine::EventDispatcher& dispatcher) {
    const std::pair<int, const char*> kinds[] = {
        {engine::event_ids::TWEEN_LOOP, "loop"},          {engine::event_ids::TWEEN_UPDATE, "update"},
        {engine::event_ids::TWEEN_DONE, "done"},          {engine::event_ids::TWEEN_QUEUE_BEGIN, "begin"},
        {engine::event_ids::TWEEN_QUEUE_END, "end"},
    };
    for (const auto& [id, name] : kinds) {
        // A copy, because C++17 lambdas cannot capture a structured binding.
        std::string text = name;
        dispatcher.addEventListener(id, engine::EventCallback::fromFunction(
                                            [this, text](engine::Event*) { names.push_back(text); }));
    }
}

std::string EventLog::joined() const {
    std::string out;
    for (const std::string& n : names) {
        // Puts spaces between names alone: "loop", "done" gives "loop done".
        if (!out.empty())
            out += ' ';
        out += n;
    }
    return out;
}

int EventLog::count(const std::string& name) const {
    return static_cast<int>(std::count(names.begin(), names.end(), name));
}

engine::UpdateState step(int dt, int iteration, int time) {
    engine::UpdateState state;
    state.dt = dt;
    state.iteration = iteration;
    state.time = time;
    return state;
}

void nextFrame() { engine::core::nextUpdateId(); }

}  // namespace scene_test
