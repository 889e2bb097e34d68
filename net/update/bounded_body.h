#pragma once
// A small reply taken whole, up to a bound: the sink, which the transfer
// calls on its own thread, refuses the first bytes past the bound, which
// ends the transfer at once; the owner reads the bytes once it has ended.
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

#include "engine/http/http_request_task.h"

namespace vek {

class BoundedBody {
public:
    explicit BoundedBody(size_t maxBytes);

    // For HttpRequestTask::setBodySink; it holds the bytes' state, so that
    // it may outlive this object.
    engine::HttpRequestTask::BodySink sink() const;
    // Whether the reply ran past the bound.
    bool tooLarge() const;
    // The bytes taken so far (none are kept).
    std::string take();

private:
    struct State {
        std::mutex mutex;
        std::string bytes;
        bool tooLarge = false;
    };
    size_t _maxBytes;
    std::shared_ptr<State> _state = std::make_shared<State>();
};

}  // namespace vek
