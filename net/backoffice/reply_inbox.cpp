/*
 * Carries a transfer's outcome from the thread where the HTTP task ends over to the main thread.
 * expect has to come before the task runs; the end event then builds an Arrival, keep stores it
 * and posts show to the main queue, and hasArrived and take see it only after show. The exchange
 * number, noted when the event comes in and compared again under the mutex, drops an outcome whose
 * batch another expect has since replaced.
 */
#include "net/backoffice/reply_inbox.h"

#include <exception>
#include <utility>
#include <vector>

#include "engine/core/thread_message_queue.h"
#include "engine/tasks/async_task.h"
#include "engine/tasks/main_thread_link.h"
#include "engine/http/http_request_task.h"
#include "script/clock.h"

namespace vek {

namespace {

// Both casts are unchecked, so this may only be given end events of an HttpRequestTask, as
// listenTo arranges.
engine::HttpRequestTask& taskOf(engine::Event* event) {
    return *static_cast<engine::HttpRequestTask*>(static_cast<engine::AsyncTaskEvent*>(event)->task);
}

}  // namespace

ReplyInbox::ReplyInbox(const base::BackOfficeCipherParams& cipher, ReadHook beforeRead)
    : _cipher(cipher), _beforeRead(std::move(beforeRead)) {}

void ReplyInbox::listenTo(const std::shared_ptr<ReplyInbox>& inbox, engine::HttpRequestTask& task) {
    // The listeners hold the inbox: it lives as long as the task can end.
    task.addEventListener(engine::AsyncTask::COMPLETE,
                          engine::EventCallback::fromFunction([inbox](engine::Event* e) { inbox->onComplete(e); }));
    task.addEventListener(engine::AsyncTask::ERROR,
                          engine::EventCallback::fromFunction([inbox](engine::Event* e) { inbox->onError(e); }));
}

void ReplyInbox::expect(size_t batchSize) {
    std::lock_guard lock(_mutex);
    _batchSize = batchSize;
    // A keep or show that still carries the old number now does nothing: once 4 has become 5, a
    // queued show(4) fails its comparison.
    ++_exchange;
    _arrival.reset();
    _shown = false;
}

std::optional<ReplyInbox::Arrival> ReplyInbox::take() {
    std::lock_guard lock(_mutex);
    if (!_shown)
        return std::nullopt;
    _shown = false;
    // std::exchange empties the slot as it hands the outcome out; merely moving from the optional
    // would leave it engaged.
    return std::exchange(_arrival, std::nullopt);
}

bool ReplyInbox::hasArrived() const {
    std::lock_guard lock(_mutex);
    return _shown;
}

void ReplyInbox::onComplete(engine::Event* event) {
    Arrival arrival;
    arrival.tick = script::getTickMs64();
    std::vector<uint8_t> body;
    taskOf(event).swapResponse(body);
    if (_abandoned)
        return;
    size_t batchSize = 0;
    uint64_t exchange = 0;
    {
        std::lock_guard lock(_mutex);
        batchSize = _batchSize;
        exchange = _exchange;
    }
    // The hook and the parse run with the mutex released, so take and hasArrived on the main
    // thread do not wait while a large reply is read.
    if (_beforeRead)
        _beforeRead();
    try {
        arrival.reply = parseReply(body, _cipher, batchSize);
    } catch (const std::exception& error) {
        // Nothing the body holds throws; running out of memory for a
        // large one does, and the batch must still end.
        arrival.reply = ParsedReply{ReplyFault::Undecodable, error.what(), {}};
    }
    keep(std::move(arrival), exchange);
}

void ReplyInbox::onError(engine::Event* event) {
    if (_abandoned)
        return;
    const engine::HttpRequestTask& task = taskOf(event);
    Arrival arrival;
    arrival.tick = script::getTickMs64();
    arrival.transportFailed = true;
    arrival.transferResult = task.getTransferResult();
    arrival.httpStatus = task.getHttpStatus();
    arrival.transferError = task.getTransferError();
    uint64_t exchange = 0;
    {
        std::lock_guard lock(_mutex);
        exchange = _exchange;
    }
    keep(std::move(arrival), exchange);
}

void ReplyInbox::keep(Arrival arrival, uint64_t exchange) {
    {
        std::lock_guard lock(_mutex);
        if (exchange != _exchange)
            return;
        _arrival = std::move(arrival);
    }
    engine::ThreadMessageQueue* mainQueue = engine::tasks::mainThreadQueue();
    // The message captures this shared pointer, which keeps the inbox alive until show has run. If
    // no shared_ptr owns the inbox, lock gives null and the outcome is shown directly.
    const std::shared_ptr<ReplyInbox> self = weak_from_this().lock();
    if (mainQueue && self && !engine::tasks::isMainThread()) {
        try {
            mainQueue->postFunction([self, exchange] { self->show(exchange); });
            return;
        } catch (const std::exception&) {
            // Without the message the outcome is shown at once.
        }
    }
    show(exchange);
}

void ReplyInbox::show(uint64_t exchange) {
    std::lock_guard lock(_mutex);
    if (exchange == _exchange && _arrival)
        _shown = true;
}

}  // namespace vek
