/*
 * Any thread can append a message under one mutex; the owner takes messages from the front and
 * runs their callbacks after giving the mutex up. A blocking send also lists a record on its own
 * stack, which is later found by serial and filled in when the owner looks at the queue again,
 * replies, removes the message or clears everything. Between calls `_last` remembers which message
 * was taken, so that the next call knows whom to answer. Two condition variables share the mutex,
 * one for the owner waiting for messages and one for senders waiting for answers.
 */
#include "engine/core/thread_message_queue.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <utility>

namespace engine {
namespace {

// Everything of a message except its function, which is the sender's code:
// copying or destroying it must not happen under the queue's lock.
void copyWithoutFunction(ThreadMessageQueue::Message& target, const ThreadMessageQueue::Message& source) {
    target.msgid = source.msgid;
    target.first = source.first;
    target.second = source.second;
    target.cb = source.cb;
    target.cbData = source.cbData;
    target.cbFunction = nullptr;
    target.id = source.id;
    target.needReply = source.needReply;
}

ThreadMessageQueue::Message makeMessage(int msgid, void* first, void* second, ThreadMessageQueue::Callback cb,
                                        void* cbData, std::function<void()> function) {
    ThreadMessageQueue::Message message;
    message.msgid = msgid;
    message.first = first;
    message.second = second;
    message.cb = cb;
    message.cbData = cbData;
    // Moved, so that whatever the function captured is not copied again on its way into the queue.
    message.cbFunction = std::move(function);
    return message;
}

}  // namespace

ThreadMessageQueue::ThreadMessageQueue() = default;

ThreadMessageQueue::~ThreadMessageQueue() = default;

// ---- posting ----

void ThreadMessageQueue::enqueue(Message&& message) {
    std::lock_guard<std::mutex> lock(_mutex);
    // Numbered under the same lock as the push, so serials follow queue order; the first message
    // of a new or cleared queue gets 1.
    message.id = ++_serial;
    message.needReply = false;
    _messages.push_back(std::move(message));
    _posted.notify_one();
}

void* ThreadMessageQueue::enqueueAndWait(Message&& message) {
    std::unique_lock<std::mutex> lock(_mutex);
    message.id = ++_serial;
    message.needReply = true;
    // Only the address of this record goes into the list, so the function must not return or throw
    // while the entry is still there.
    PendingReply pending{message.id};
    _waitingSenders.push_back(&pending);
    try {
        _messages.push_back(std::move(message));
    } catch (...) {
        // The lock has been held since the entry was added, so the last entry is still this one.
        _waitingSenders.pop_back();
        throw;
    }
    _posted.notify_one();
    // Whoever answers also takes the entry off _waitingSenders.
    _replied.wait(lock, [&pending] { return pending.answered; });
    // The wait has taken the lock again, so the value is read under the mutex it was written
    // under.
    return pending.value;
}

void ThreadMessageQueue::post(int msgid, void* first, void* second) {
    enqueue(makeMessage(msgid, first, second, nullptr, nullptr, nullptr));
}

void ThreadMessageQueue::postCallback(void* first, void* second, Callback cb, void* cbData) {
    enqueue(makeMessage(0, first, second, cb, cbData, nullptr));
}

void ThreadMessageQueue::postCallbackWithId(int msgid, void* first, void* second, Callback cb, void* cbData) {
    enqueue(makeMessage(msgid, first, second, cb, cbData, nullptr));
}

void ThreadMessageQueue::postFunction(std::function<void()> function) {
    enqueue(makeMessage(0, nullptr, nullptr, nullptr, nullptr, std::move(function)));
}

void* ThreadMessageQueue::send(int msgid, void* first, void* second) {
    return enqueueAndWait(makeMessage(msgid, first, second, nullptr, nullptr, nullptr));
}

void ThreadMessageQueue::sendCallback(void* first, void* second, Callback cb, void* cbData) {
    // The answer is dropped; the call only holds the sender until the owner has dealt with the
    // message.
    enqueueAndWait(makeMessage(0, first, second, cb, cbData, nullptr));
}

void ThreadMessageQueue::sendFunction(std::function<void()> function) {
    enqueueAndWait(makeMessage(0, nullptr, nullptr, nullptr, nullptr, std::move(function)));
}

// ---- answering ----

void ThreadMessageQueue::answer(std::uint32_t serial, void* value) {
    // An unknown serial is ignored: the sender may already have been answered by a removal or a
    // clear.
    auto found = std::find_if(_waitingSenders.begin(), _waitingSenders.end(),
                              [serial](const PendingReply* pending) { return pending->serial == serial; });
    if (found == _waitingSenders.end())
        return;
    (*found)->answered = true;
    (*found)->value = value;
    // The entry goes before the lock is released, because the record disappears from the sender's
    // stack once that sender wakes.
    _waitingSenders.erase(found);
    // All senders wait on one condition variable. Waking just one could pick a sender whose record
    // is still unanswered, and the right one would sleep on.
    _replied.notify_all();
}

void ThreadMessageQueue::replyLast(void* value) {
    // Clearing the flag makes the first answer final: after an explicit reply(value), the
    // automatic null of the next peek, get or wait does nothing.
    if (_last.needReply) {
        answer(_last.id, value);
        _last.needReply = false;
    }
}

void ThreadMessageQueue::reply(void* value) {
    // A callback may call this for its own message, since callbacks run without the lock and
    // `_last` is set before they start.
    std::lock_guard<std::mutex> lock(_mutex);
    replyLast(value);
}

// ---- taking ----

ThreadMessageQueue::Message ThreadMessageQueue::popMessage() {
    // The queue must not be empty here; both callers check that under the same lock.
    Message taken = std::move(_messages.front());
    _messages.pop_front();
    copyWithoutFunction(_last, taken);
    return taken;
}

void ThreadMessageQueue::runCallbacks(Message& message) {
    if (message.cb) {
        Callback cb = message.cb;
        // Cleared before the call, so the callback sees its message with a null cb but with the
        // function still in place.
        message.cb = nullptr;
        cb(message);
    }
    if (message.cbFunction) {
        // Held in a local, so the function object outlives its own call and is destroyed here,
        // outside the lock.
        std::function<void()> function = std::move(message.cbFunction);
        message.cbFunction = nullptr;
        function();
    }
}

bool ThreadMessageQueue::waitForMessage(std::unique_lock<std::mutex>& lock, int timeoutMs) {
    auto queued = [this] { return !_messages.empty(); };
    if (timeoutMs < 0) {
        _posted.wait(lock, queued);
        return true;
    }
    // A steady clock: the script time API may set the system clock.
    return _posted.wait_for(lock, std::chrono::milliseconds(timeoutMs), queued);
}

bool ThreadMessageQueue::peek(PeekMessage& message, bool remove) {
    // A finished drain does not answer: the sender of its last message is
    // answered the next time the owner looks at the queue.
    if (message.num == 0)
        return false;
    // Declared outside the locked block because its callbacks run after that block ends.
    Message taken;
    bool took = false;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // With 3 messages queued, num goes 3, 2, 1, 0 and the fourth peek returns false; what
        // callbacks post meanwhile is left for the next drain.
        if (message.num == -1)
            message.num = static_cast<int>(std::min<size_t>(_messages.size(), INT_MAX));
        // Comes before the empty check, so that the previous sender is released even when nothing
        // more is queued.
        replyLast(nullptr);
        if (_messages.empty() || message.num <= 0)
            return false;
        if (remove) {
            taken = popMessage();
            took = true;
        } else {
            copyWithoutFunction(message, _messages.front());
        }
        // A look without removal counts too, although the same message stays at the front.
        --message.num;
    }
    if (took) {
        // Assigns only the Message part, which leaves num alone. The copy is made before
        // runCallbacks strips the callbacks from `taken`, and outside the lock because it copies
        // the function.
        static_cast<Message&>(message) = taken;
        runCallbacks(taken);
    }
    return true;
}

bool ThreadMessageQueue::get(Message& message, int timeoutMs) {
    Message taken;
    {
        std::unique_lock<std::mutex> lock(_mutex);
        // Answered before blocking; otherwise the previous sender would stay blocked until another
        // message arrived.
        replyLast(nullptr);
        if (!waitForMessage(lock, timeoutMs))
            return false;
        taken = popMessage();
    }
    message = taken;
    runCallbacks(taken);
    return true;
}

bool ThreadMessageQueue::wait(int timeoutMs) {
    std::unique_lock<std::mutex> lock(_mutex);
    replyLast(nullptr);
    // The message stays queued; a later get or peek takes it.
    return waitForMessage(lock, timeoutMs);
}

// ---- removing ----

void ThreadMessageQueue::removeCallback(int msgid, Callback cb, void* cbData) {
    Message removed;  // destroyed after the lock is released
    // Locals are destroyed in reverse order, so the guard must be declared after `removed` for the
    // lock to go first.
    std::lock_guard<std::mutex> lock(_mutex);
    auto found = std::find_if(_messages.begin(), _messages.end(), [&](const Message& message) {
        return message.msgid == msgid && message.cb == cb && message.cbData == cbData;
    });
    if (found == _messages.end())
        return;
    // Its sender would otherwise wait for a message that will never be handled.
    if (found->needReply)
        answer(found->id, nullptr);
    removed = std::move(*found);
    _messages.erase(found);
}

void ThreadMessageQueue::clear() {
    std::deque<Message> dropped;  // destroyed after the lock is released
    std::lock_guard<std::mutex> lock(_mutex);
    dropped.swap(_messages);
    // Serials restart below, so an old `_last` could otherwise answer a new sender that was given
    // the same number.
    _last = Message{};
    _serial = 0;
    // This also covers a sender whose message was already taken but not yet answered.
    for (PendingReply* pending : _waitingSenders) {
        pending->answered = true;
        pending->value = nullptr;
    }
    _waitingSenders.clear();
    _replied.notify_all();
}

bool ThreadMessageQueue::runAllThenClear(int maxRounds) {
    for (int round = 0; round < maxRounds && !empty(); ++round) {
        PeekMessage message;
        message.num = -1;
        // Each round handles what was queued at its start; messages posted by its callbacks wait
        // for the next round.
        while (peek(message, true)) {
        }
    }
    // Must be read before clear(), which empties the queue in any case.
    const bool allRun = empty();
    clear();
    return allRun;
}

bool ThreadMessageQueue::empty() const {
    std::lock_guard<std::mutex> lock(_mutex);
    // Other threads may post as soon as the lock is released, so the result is only a snapshot.
    return _messages.empty();
}

size_t ThreadMessageQueue::size() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _messages.size();
}

}  // namespace engine
