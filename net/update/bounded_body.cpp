/*
 * Gathers a streamed reply under a byte limit, with sink and owner sharing one mutex-guarded
 * state.
 */
#include "net/update/bounded_body.h"

#include <utility>

namespace vek {

BoundedBody::BoundedBody(size_t maxBytes) : _maxBytes(maxBytes) {}

engine::HttpRequestTask::BodySink BoundedBody::sink() const {
    return [state = _state, maxBytes = _maxBytes](std::string_view bytes) {
        std::lock_guard lock(state->mutex);
        // A chunk that would cross the bound is dropped whole: with a bound of 10 and 8 held, 3
        // more add nothing.
        if (state->bytes.size() + bytes.size() > maxBytes) {
            state->tooLarge = true;
            return false;
        }
        state->bytes.append(bytes);
        return true;
    };
}

bool BoundedBody::tooLarge() const {
    std::lock_guard lock(_state->mutex);
    return _state->tooLarge;
}

std::string BoundedBody::take() {
    std::lock_guard lock(_state->mutex);
    return std::exchange(_state->bytes, std::string());
}

}  // namespace vek
