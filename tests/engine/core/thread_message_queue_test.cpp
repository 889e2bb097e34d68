/*
 * Exercises a queue through which other threads hand messages and functions to one owner thread.
 * Posting returns at once, while sending blocks the caller until the owner answers, the message is
 * removed or the queue is cleared. The owner takes messages with get, or with peek and a record
 * that limits one drain to the messages present when it began; both run the attached callback or
 * function on the owner's thread. In these tests the test body is the owner and helper threads are
 * the senders, so the owner has to release a blocked sender before it joins that thread.
 */
#include "engine/core/thread_message_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using engine::ThreadMessageQueue;
using Message = ThreadMessageQueue::Message;
using PeekMessage = ThreadMessageQueue::PeekMessage;

// These two carry small integers through the queue's void* arguments and back. The pointers made
// here are never dereferenced.
void* token(std::intptr_t value) { return reinterpret_cast<void*>(value); }
std::intptr_t value(void* pointer) { return reinterpret_cast<std::intptr_t>(pointer); }

// Runs every message present when it starts; returns how many ran.
int drain(ThreadMessageQueue& queue) {
    // The record has to be new for each drain: the first peek stores in it how many messages this
    // drain may take, and once that is used up the record yields nothing more.
    PeekMessage record;
    int count = 0;
    while (queue.peek(record, true))
        ++count;
    return count;
}

// Spins until other threads have queued that many messages. There is no time limit, so the senders
// must already be running or about to start.
void waitForSize(const ThreadMessageQueue& queue, size_t count) {
    while (queue.size() < count)
        std::this_thread::yield();
}

// Appends the message's first argument to the vector given as its data.
void recordFirst(const Message& message) {
    // The queue holds only the pointer, so the vector has to outlive every message that names it.
    static_cast<std::vector<std::intptr_t>*>(message.cbData)->push_back(value(message.first));
}

TEST(MessageQueueOrder, MessagesArriveInOrderWithTheirFields) {
    ThreadMessageQueue queue;
    std::vector<std::intptr_t> seen;
    queue.post(7, token(1), token(2));
    queue.postCallback(token(3), token(4), recordFirst, &seen);
    queue.postCallbackWithId(9, token(5), token(6), recordFirst, &seen);
    queue.postFunction([&seen] { seen.push_back(100); });
    EXPECT_EQ(queue.size(), 4u);

    struct Expected {
        int msgid;
        std::intptr_t first;
        std::intptr_t second;
        bool hasCallback;
    };
    // A message posted without an id arrives with id 0, and a posted function also has null
    // arguments and no plain callback.
    const Expected expected[] = {{7, 1, 2, false}, {0, 3, 4, true}, {9, 5, 6, true}, {0, 0, 0, false}};
    PeekMessage record;
    std::uint32_t lastId = 0;
    for (const Expected& e : expected) {
        ASSERT_TRUE(queue.peek(record, true));
        EXPECT_EQ(record.msgid, e.msgid);
        EXPECT_EQ(value(record.first), e.first);
        EXPECT_EQ(value(record.second), e.second);
        EXPECT_EQ(record.cb != nullptr, e.hasCallback);
        // Message numbers rise from one message to the next, and starting lastId at 0 also demands
        // that the first number is above 0.
        EXPECT_GT(record.id, lastId);
        EXPECT_FALSE(record.needReply);
        lastId = record.id;
    }
    EXPECT_FALSE(queue.peek(record, true));
    // The callbacks ran inside peek itself. The first message has no callback and therefore leaves
    // nothing here.
    EXPECT_EQ(seen, (std::vector<std::intptr_t>{3, 5, 100}));
    EXPECT_TRUE(queue.empty());
}

// The first function queues two more while the drain is running. The limit of 3 was set before
// that, so 4 and 5 wait for the next drain; otherwise a function that posts itself again could
// keep one drain going forever.
TEST(MessageQueueDrain, TakesExactlyTheMessagesPresentWhenItBegan) {
    ThreadMessageQueue queue;
    std::vector<int> ran;
    queue.postFunction([&] {
        ran.push_back(1);
        queue.postFunction([&] { ran.push_back(4); });
        queue.postFunction([&] { ran.push_back(5); });
    });
    queue.postFunction([&] { ran.push_back(2); });
    queue.postFunction([&] { ran.push_back(3); });

    EXPECT_EQ(drain(queue), 3);
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(drain(queue), 2);
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3, 4, 5}));
}

// Looking at an empty queue sets the record's count to 0. The message posted afterwards is not
// part of that drain and stays queued, although it is there when the same record is used again.
TEST(MessageQueueDrain, FinishedDrainRecordReturnsAtOnce) {
    ThreadMessageQueue queue;
    PeekMessage record;
    EXPECT_FALSE(queue.peek(record, true));
    EXPECT_EQ(record.num, 0);
    queue.post(1, nullptr, nullptr);
    EXPECT_FALSE(queue.peek(record, true));
    EXPECT_EQ(queue.size(), 1u);
}

TEST(MessageQueueDrain, PeekWithoutRemovalShowsTheNextMessageAndKeepsIt) {
    ThreadMessageQueue queue;
    std::vector<std::intptr_t> seen;
    queue.postCallbackWithId(4, token(8), nullptr, recordFirst, &seen);
    PeekMessage record;
    // Without removal peek fills in the record but does not run the callback, so the later drain
    // still finds the message and runs it once.
    ASSERT_TRUE(queue.peek(record, false));
    EXPECT_EQ(record.msgid, 4);
    EXPECT_EQ(value(record.first), 8);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(queue.size(), 1u);
    EXPECT_EQ(drain(queue), 1);
    EXPECT_EQ(seen, std::vector<std::intptr_t>{8});
}

TEST(MessageQueueDrain, ThrowingCallbackLeavesTheQueueUsable) {
    ThreadMessageQueue queue;
    queue.postFunction([] { throw std::runtime_error("script failed"); });
    queue.post(2, nullptr, nullptr);
    PeekMessage record;
    EXPECT_THROW(queue.peek(record, true), std::runtime_error);
    // The message that threw is already off the queue, so the same record moves on to the next one
    // instead of running the failing function again.
    EXPECT_TRUE(queue.peek(record, true));
    EXPECT_EQ(record.msgid, 2);
}

TEST(MessageQueueReply, SendReturnsTheOwnersReply) {
    ThreadMessageQueue queue;
    auto answer = std::async(std::launch::async, [&queue] { return value(queue.send(5, token(11), token(12))); });
    Message record;
    // A time out of -1 waits without limit, so it does not matter whether the sender has queued
    // its message yet.
    ASSERT_TRUE(queue.get(record, -1));
    EXPECT_EQ(record.msgid, 5);
    EXPECT_EQ(value(record.first), 11);
    EXPECT_TRUE(record.needReply);
    queue.reply(token(42));
    EXPECT_EQ(answer.get(), 42);
    // The sender is answered once: a later look at the queue does not wait for it again.
    EXPECT_FALSE(queue.wait(0));
}

// Running a sent function does not release its sender at once. The answer is given when the owner
// next looks at the queue, so the sender stays blocked between two drains.
TEST(MessageQueueReply, SendCallbackReturnsOnlyWhenTheOwnerLooksAgain) {
    ThreadMessageQueue queue;
    std::atomic<bool> callbackRan{false};
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        queue.sendFunction([&] { callbackRan = true; });
        returned = true;
    });
    waitForSize(queue, 1);
    EXPECT_EQ(drain(queue), 1);
    EXPECT_TRUE(callbackRan);
    // The drain has ended: its record answers without looking at the queue.
    PeekMessage finished;
    finished.num = 0;
    EXPECT_FALSE(queue.peek(finished, true));
    EXPECT_FALSE(returned);
    // The next frame's drain answers the sender.
    EXPECT_EQ(drain(queue), 0);
    // Joining any earlier would deadlock. The drain above had no message to run, hence its 0, but
    // by looking at the queue it released the worker.
    worker.join();
    EXPECT_TRUE(returned);
}

TEST(MessageQueueReply, EachBlockedSenderGetsItsOwnAnswer) {
    ThreadMessageQueue queue;
    constexpr int kSenders = 4;
    std::vector<std::future<std::intptr_t>> answers;
    for (int i = 1; i <= kSenders; ++i)
        answers.push_back(std::async(std::launch::async, [&queue, i] { return value(queue.send(i, nullptr, nullptr)); }));
    // The senders race, so their messages may be taken in any order. Each reply goes to the
    // message just taken and is derived from its id, so an answer delivered to the wrong sender
    // would show up below: sender 3 must get 30.
    for (int taken = 0; taken < kSenders; ++taken) {
        Message record;
        ASSERT_TRUE(queue.get(record, -1));
        queue.reply(token(record.msgid * 10));
    }
    for (int i = 1; i <= kSenders; ++i)
        EXPECT_EQ(answers[i - 1].get(), i * 10);
}

TEST(MessageQueueReply, FunctionRunsOnTheOwnersThread) {
    ThreadMessageQueue queue;
    std::thread::id ranOn;
    std::thread worker([&] { queue.sendFunction([&ranOn] { ranOn = std::this_thread::get_id(); }); });
    Message record;
    // The sent function runs inside get, on the thread that calls it, so ranOn is both written and
    // read by this thread.
    ASSERT_TRUE(queue.get(record, -1));
    queue.reply(nullptr);
    worker.join();
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(MessageQueueClear, AnswersBlockedSendersWithNull) {
    ThreadMessageQueue queue;
    auto queued = std::async(std::launch::async, [&queue] { return queue.send(1, token(5), nullptr); });
    auto taken = std::async(std::launch::async, [&queue] { return queue.send(2, token(6), nullptr); });
    waitForSize(queue, 2);
    // Take one message so that one sender waits on a taken message, the other on a queued one.
    Message record;
    // Which of the two senders is taken first depends on the threads, so both results are compared
    // with null below.
    ASSERT_TRUE(queue.get(record, -1));
    std::atomic<int> ran{0};
    queue.postFunction([&ran] { ++ran; });

    queue.clear();

    EXPECT_EQ(queued.get(), nullptr);
    EXPECT_EQ(taken.get(), nullptr);
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(ran, 0);
    // The queue works on as new.
    queue.post(3, nullptr, nullptr);
    ASSERT_TRUE(queue.get(record, 0));
    // Clearing also restarts the message numbers at 1.
    EXPECT_EQ(record.id, 1u);
}

TEST(MessageQueueClear, DestroysDroppedFunctionsWithoutRunningThem) {
    ThreadMessageQueue queue;
    auto resource = std::make_shared<int>(0);
    bool ran = false;
    queue.postFunction([resource, &ran] { ran = true; });
    // One reference is held here and one by the function in the queue. The count must drop as soon
    // as the queue is cleared, not when the queue itself is destroyed.
    EXPECT_EQ(resource.use_count(), 2);
    queue.clear();
    EXPECT_EQ(resource.use_count(), 1);
    EXPECT_FALSE(ran);
}

TEST(MessageQueueRemove, RemovesOnlyTheFirstExactMatch) {
    ThreadMessageQueue queue;
    std::vector<std::intptr_t> seen;
    std::vector<std::intptr_t> other;
    queue.postCallbackWithId(3, token(1), nullptr, recordFirst, &seen);
    queue.postCallbackWithId(3, token(2), nullptr, recordFirst, &other);  // other data
    queue.postCallbackWithId(4, token(3), nullptr, recordFirst, &seen);   // other id
    queue.postCallbackWithId(3, token(4), nullptr, recordFirst, &seen);

    // A match needs the same id, callback and data. That fits the first and the fourth message,
    // and only the earlier one goes, which leaves 2, 3 and 4 queued.
    queue.removeCallback(3, recordFirst, &seen);

    EXPECT_EQ(queue.size(), 3u);
    drain(queue);
    EXPECT_EQ(seen, (std::vector<std::intptr_t>{3, 4}));
    EXPECT_EQ(other, std::vector<std::intptr_t>{2});
    queue.removeCallback(3, recordFirst, &seen);  // nothing matches
}

TEST(MessageQueueRemove, RemovedSendIsAnsweredWithNull) {
    ThreadMessageQueue queue;
    std::vector<std::intptr_t> seen;
    auto answer = std::async(std::launch::async, [&] {
        queue.sendCallback(token(1), nullptr, recordFirst, &seen);
        return true;
    });
    waitForSize(queue, 1);
    // A callback sent without an id is found under id 0. Removing it must also release its sender,
    // or the answer below would never arrive.
    queue.removeCallback(0, recordFirst, &seen);
    EXPECT_TRUE(answer.get());
    EXPECT_TRUE(seen.empty());
}

// Each producer numbers its messages from 0 and uses its own index as the id. Producers may
// interleave freely, but the numbers of one producer have to arrive without a gap or a swap.
TEST(MessageQueueProducers, NoMessageIsLostOrReordered) {
    ThreadMessageQueue queue;
    constexpr int kProducers = 4;
    constexpr int kEach = 2000;
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([&queue, p] {
            for (int i = 0; i < kEach; ++i) {
                if (i % 3 == 0)
                    queue.postFunction([] {});
                queue.post(p, token(i), nullptr);
            }
        });
    }
    std::vector<int> next(kProducers, 0);
    int received = 0;
    int functions = 0;
    bool inOrder = true;
    Message record;
    while (received < kProducers * kEach) {
        ASSERT_TRUE(queue.get(record, -1));
        // get has already run the function by now, so it only needs counting. It carries no
        // producer number and must not reach the order check.
        if (record.cbFunction) {
            ++functions;
            continue;
        }
        // The id is used as an index into next, so its range is checked first.
        ASSERT_GE(record.msgid, 0);
        ASSERT_LT(record.msgid, kProducers);
        inOrder = inOrder && value(record.first) == next[record.msgid];
        ++next[record.msgid];
        ++received;
    }
    for (auto& producer : producers)
        producer.join();
    functions += drain(queue);
    EXPECT_TRUE(inOrder);
    // A producer posts a function at i = 0, 3, ... 1998, which is (2000 + 2) / 3 = 667 times, so
    // four producers make 2668.
    EXPECT_EQ(functions, kProducers * ((kEach + 2) / 3));
    EXPECT_TRUE(queue.empty());
}

TEST(MessageQueueTimeout, ZeroTimeOutAnswersAtOnce) {
    ThreadMessageQueue queue;
    Message record;
    EXPECT_FALSE(queue.get(record, 0));
    EXPECT_FALSE(queue.wait(0));
    queue.post(6, nullptr, nullptr);
    // wait only reports that a message is there; it is still queued afterwards and the get below
    // takes it.
    EXPECT_TRUE(queue.wait(0));
    EXPECT_EQ(queue.size(), 1u);
    EXPECT_TRUE(queue.get(record, 0));
    EXPECT_EQ(record.msgid, 6);
}

TEST(MessageQueueTimeout, ShortTimeOutOnAnEmptyQueueFails) {
    ThreadMessageQueue queue;
    Message record;
    EXPECT_FALSE(queue.get(record, 20));
    EXPECT_FALSE(queue.wait(20));
}

TEST(MessageQueueTimeout, EndlessWaitEndsWithAPost) {
    ThreadMessageQueue queue;
    std::promise<void> waiting;
    std::thread poster([&] {
        waiting.get_future().wait();
        queue.post(8, nullptr, nullptr);
    });
    // This holds the poster back until the owner is about to wait. The post may still land just
    // before get blocks, and get has to return in either case.
    waiting.set_value();
    Message record;
    EXPECT_TRUE(queue.get(record, -1));
    EXPECT_EQ(record.msgid, 8);
    poster.join();

    std::thread secondPoster([&] { queue.post(9, nullptr, nullptr); });
    EXPECT_TRUE(queue.wait(-1));
    secondPoster.join();
    EXPECT_EQ(queue.size(), 1u);
}

}  // namespace
