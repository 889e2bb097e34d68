#pragma once
// Hands work from any thread to the one thread that owns the queue. The owner
// takes messages in order and runs their callbacks on its own thread, outside
// the queue's lock; a sender may block until the owner has handled its message.
//
// A blocked sender is answered when the owner next looks at the queue after
// taking its message (peek, get or wait), or at once by reply(). A thread must
// never send to a queue it owns: it would wait for its own answer.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

namespace engine {

class ThreadMessageQueue {
public:
    struct Message;
    using Callback = void (*)(const Message& message);

    struct Message {
        int msgid = 0;           // chosen by the sender; 0 for callbacks without an id
        void* first = nullptr;
        void* second = nullptr;
        Callback cb = nullptr;   // run by the owner with the message
        void* cbData = nullptr;
        std::function<void()> cbFunction;  // run by the owner after cb
        std::uint32_t id = 0;    // serial number given when queued
        bool needReply = false;  // the sender waits for an answer
    };

    // A drain record: num is how many more messages the drain may take. Start
    // it at -1; the first peek replaces that with the number queued then.
    struct PeekMessage : Message {
        int num = -1;
    };

    ThreadMessageQueue();
    ~ThreadMessageQueue();
    ThreadMessageQueue(const ThreadMessageQueue&) = delete;
    ThreadMessageQueue& operator=(const ThreadMessageQueue&) = delete;

    void post(int msgid, void* first, void* second);
    void postCallback(void* first, void* second, Callback cb, void* cbData);
    void postCallbackWithId(int msgid, void* first, void* second, Callback cb, void* cbData);
    void postFunction(std::function<void()> function);

    // Block until the owner has handled the message; a queue cleared in the
    // meantime, or a removed message, answers null.
    void* send(int msgid, void* first, void* second);
    void sendCallback(void* first, void* second, Callback cb, void* cbData);
    void sendFunction(std::function<void()> function);

    // Takes the next message of a drain without blocking and runs its
    // callbacks. Without removal the record shows the next message (all but
    // its function), which stays queued and does not run.
    bool peek(PeekMessage& message, bool remove);
    // Blocks up to timeoutMs (forever when negative) for a message, takes it
    // and runs its callbacks.
    bool get(Message& message, int timeoutMs);
    // Blocks up to timeoutMs (forever when negative) until a message is queued.
    bool wait(int timeoutMs);
    // Answers the sender of the message taken last.
    void reply(void* value);

    // Removes the first queued message with exactly these three values.
    void removeCallback(int msgid, Callback cb, void* cbData);
    // Drops every queued message without running it and answers every blocked sender with null.
    void clear();
    // The owner's last look before it goes: runs every queued message and
    // what their callbacks post in turn, for at most maxRounds rounds (a
    // callback that keeps posting must not hold the owner for ever), then
    // drops what is left. False when something was dropped.
    bool runAllThenClear(int maxRounds);

    bool empty() const;
    size_t size() const;

private:
    // One blocked sender; lives on the sender's stack while it waits.
    struct PendingReply {
        std::uint32_t serial;
        bool answered = false;
        void* value = nullptr;
    };

    void enqueue(Message&& message);
    void* enqueueAndWait(Message&& message);
    // Answers the sender of `_last`, if it still waits. Caller holds the lock.
    void replyLast(void* value);
    // Answers the sender of the given serial, if it waits. Caller holds the lock.
    void answer(std::uint32_t serial, void* value);
    // Moves the first queued message out to the caller and remembers it, without
    // its callbacks, as `_last`. Caller holds the lock.
    Message popMessage();
    // Waits on `_posted` until a message is queued or the time-out passes.
    bool waitForMessage(std::unique_lock<std::mutex>& lock, int timeoutMs);
    static void runCallbacks(Message& message);

    mutable std::mutex _mutex;
    std::condition_variable _posted;   // the owner waits for messages here
    std::condition_variable _replied;  // senders wait for their answer here
    std::deque<Message> _messages;     // a deque: a drain takes from the front
    Message _last;                     // the message taken last, without its callbacks
    std::uint32_t _serial = 0;         // wraps; unsigned so that it never overflows
    std::vector<PendingReply*> _waitingSenders;
};

}  // namespace engine
