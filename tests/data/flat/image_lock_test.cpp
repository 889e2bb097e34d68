// The image lock and the dirty flag: which writes mark an image changed,
// when the unlock callback runs, and that holds from several threads keep a
// sequence of accesses whole.
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

#include "data/flat/item_root.h"

namespace {

using namespace flat_memory;

// Reads the flag under a hold of its own. That hold has no callback, so asking does not clear the
// flag.
bool dirty(ItemRoot& root) {
    ImageLock hold(root.item());
    return root.item().isDirty();
}

// Counts callback runs. Returning true tells the lock that the change was dealt with, which clears
// the flag. The callback points back at this object, so the object must outlive the lock call.
struct Counted {
    int calls = 0;
    std::function<bool()> callback() {
        return [this] {
            ++calls;
            return true;
        };
    }
};

// The first table relies on a new image being all zeros: writing 0, false, "" or four zero bytes
// then changes nothing. 256 and -1 lie outside a uint8 and must throw before touching the image.
TEST(FlatImageLock, OnlyChangingWritesMarkTheImage) {
    auto root = ItemRoot::open("lock_dirty_writes");
    auto byte = std::static_pointer_cast<ValueUint8>(root->create("uint8"));
    auto flag = std::static_pointer_cast<ValueBool>(root->create("bool"));
    auto text = root->createString(4);
    auto clear = [&] {
        ImageLock hold(root->item());
        root->item().clearDirty();
    };
    const std::pair<const char*, std::function<void()>> unchanged[] = {
        {"same integer", [&] { byte->assign(0); }},
        {"same boolean", [&] { flag->assign(false); }},
        {"same text", [&] { text->assign(""); }},
        {"same bytes", [&] { text->setBytes(std::string(4, '\0')); }},
        {"clearing", [&] { text->clearBytes(); }},
        {"refused integer", [&] { EXPECT_THROW(byte->assign(256), std::runtime_error); }},
        {"refused negative", [&] { EXPECT_THROW(byte->assign(-1), std::runtime_error); }},
    };
    for (const auto& [name, write] : unchanged) {
        clear();
        write();
        EXPECT_FALSE(dirty(*root)) << name;
    }
    // These run in order on one image. "hello" is cut to the four bytes "hell", then "xy" replaces
    // just the first two, which gives the "xyll" checked at the end.
    const std::pair<const char*, std::function<void()>> changed[] = {
        {"integer", [&] { byte->assign(255); }},
        {"boolean", [&] { flag->assign(true); }},
        {"text", [&] { text->assign("hello"); }},
        {"bytes", [&] { text->setBytes("xy"); }},
    };
    for (const auto& [name, write] : changed) {
        clear();
        write();
        EXPECT_TRUE(dirty(*root)) << name;
    }
    EXPECT_EQ(byte->read(), 255);
    EXPECT_EQ(text->read(), "xyll");
}

TEST(FlatImageLock, OutermostHoldOfAChangedImageRunsTheCallbackOnce) {
    auto root = ItemRoot::open("lock_nested");
    auto value = std::static_pointer_cast<ValueUint32>(root->create("uint32"));
    Counted counted;
    root->lock(
        [&] {
            // The write happens three holds deep, and each level brings a callback. Still none may
            // have run by the check below, because the outermost hold is not over.
            root->lock([&] { root->lock([&] { value->assign(3); }, counted.callback()); }, counted.callback());
            EXPECT_EQ(counted.calls, 0);
        },
        counted.callback());
    EXPECT_EQ(counted.calls, 1);
    EXPECT_FALSE(dirty(*root));
    // Unchanged: no call.
    root->lock([] {}, counted.callback());
    EXPECT_EQ(counted.calls, 1);
    // A write outside any hold is reported by the next one.
    value->assign(4);
    root->lock([] {}, counted.callback());
    EXPECT_EQ(counted.calls, 2);
}

TEST(FlatImageLock, WithoutACallbackOrAfterAnErrorTheImageStaysChanged) {
    auto root = ItemRoot::open("lock_errors");
    auto value = std::static_pointer_cast<ValueUint32>(root->create("uint32"));
    // A callback returning false reports that the change was not dealt with, so the flag stays
    // set.
    root->lock([&] { value->assign(1); }, [] { return false; });
    EXPECT_TRUE(dirty(*root));
    Counted counted;
    // The image is still changed from the step above, so it is the exception alone that keeps the
    // callback from running.
    EXPECT_THROW(root->lock([] { throw std::runtime_error("body"); }, counted.callback()), std::runtime_error);
    EXPECT_EQ(counted.calls, 0);
    EXPECT_TRUE(dirty(*root));
    // The exception must also have given back its hold, or the image would stay locked to other
    // threads.
    EXPECT_EQ(root->item().lockDepth(), 0);
    EXPECT_THROW(root->lock([] {}, [] () -> bool { throw std::runtime_error("callback"); }), std::runtime_error);
    EXPECT_TRUE(dirty(*root));
    // The change survived three failed attempts and is reported by the next hold that succeeds.
    root->lock([] {}, counted.callback());
    EXPECT_EQ(counted.calls, 1);
    EXPECT_FALSE(dirty(*root));
}

TEST(FlatImageLock, HoldsMakeReadModifyWriteWholeAcrossThreads) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 2000;
    auto layout = ItemRoot::open("lock_threads");
    layout->create("uint32");
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([] {
            // Each thread lays the same value out through a root of its own.
            auto root = ItemRoot::open("lock_threads");
            auto counter = std::static_pointer_cast<ValueUint32>(root->create("uint32"));
            for (int i = 0; i < kRounds; ++i)
                root->lock([&] { counter->assign(counter->read() + 1); }, [] { return true; });
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    auto reader = ItemRoot::open("lock_threads");
    EXPECT_EQ(std::static_pointer_cast<ValueUint32>(reader->create("uint32"))->read(), uint32_t(kThreads * kRounds));
}

}  // namespace

namespace {

// A holder that lets go and asks again at once comes after the threads that
// were waiting, so a script thread looping over LOCK cannot starve the main thread.
TEST(FlatImageLock, WaitingThreadsAreServedInTurn) {
    flat_memory::FairRecursiveMutex mutex;
    std::vector<int> order;
    mutex.lock();
    mutex.lock();  // nested holds count as one
    std::thread waiter([&] {
        mutex.lock();
        order.push_back(2);
        mutex.unlock();
    });
    // Waits until the other thread is queued. Otherwise this thread could lock again before the
    // waiter had asked, and the order would be 1, 3, 2.
    while (mutex.waiting() != 1)
        std::this_thread::yield();
    // Ends just the nested hold, so the mutex is still held while 1 is added.
    mutex.unlock();
    order.push_back(1);
    mutex.unlock();
    // Asks again straight after letting go. The waiter came first, so this call blocks until 2 has
    // been added.
    mutex.lock();
    order.push_back(3);
    mutex.unlock();
    waiter.join();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

}  // namespace
