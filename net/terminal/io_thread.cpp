/*
 * Runs the context on one thread from start to finish, with a work guard that keeps run() from
 * returning while nothing is queued.
 */
#include "net/terminal/io_thread.h"

namespace vek::int_network {

void IoThread::start(std::shared_ptr<void> keepAlive, std::function<void()> first) {
    _context.restart();
    _work.emplace(_context.get_executor());
    asio::post(_context, std::move(first));
    _thread = std::thread([this, keepAlive = std::move(keepAlive)] { _context.run(); });
}

void IoThread::finish(std::function<void()> last) {
    if (!_thread.joinable())
        return;
    // Posted while the guard still holds, so run() cannot return before `last` is queued.
    asio::post(_context, std::move(last));
    _work.reset();
    if (_thread.get_id() == std::this_thread::get_id())
        _thread.detach();
    else
        _thread.join();
}

}  // namespace vek::int_network
