#pragma once
// The one thread of a client's or server's worker, running one asio I/O
// context for the worker's life. The thread keeps its worker alive until it
// ends; the worker's last reference may even go on that thread (a query
// made there), which then ends by itself once its handler returns.
#include <asio.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <thread>

namespace vek::int_network {

class IoThread {
public:
    asio::io_context& context() { return _context; }

    // Runs `first`, then whatever is posted, on a new thread that holds
    // `keepAlive` until it ends.
    void start(std::shared_ptr<void> keepAlive, std::function<void()> first);
    // Runs `last` on the thread, lets the context end once no work is left
    // (every handler ran, so none still holds a reference) and waits for
    // the thread. No effect when it never started or has finished.
    void finish(std::function<void()> last);

private:
    asio::io_context _context;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> _work;
    std::thread _thread;
};

}  // namespace vek::int_network
