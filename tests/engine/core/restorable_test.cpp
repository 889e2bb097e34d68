/*
 * Checks the registry that lets objects give up a resource and rebuild it later: releaseAll calls
 * release on the listed entries, and restoreAll runs the callbacks they registered. Entry normally
 * unregisters in release and registers again in its callback, while the registry keeps its place
 * in the list in between. Being listed and being registered are therefore two separate states, and
 * many checks compare both. The tests also change the registry during a pass, by adding, replacing
 * or destroying entries.
 */
#include "engine/core/restorable.h"

#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using engine::Restorable;

// A GPU object stand-in. Its release frees the "resource" and, like a texture,
// unregisters unless told not to; it may also run extra work on release.
class Entry : public Restorable {
public:
    explicit Entry(std::string label) : label(std::move(label)) {}

    void* getRestorableObject() override { return this; }
    void release() override {
        ++releases;
        holdsResource = false;
        // Unregistering comes before the extra work, so onRelease can register this same entry
        // again without the new registration being lost.
        if (unregisterOnRelease)
            unregisterRestore();
        if (onRelease)
            onRelease();
    }

    // The usual restore callback: rebuild the resource and register again.
    static void reload(Restorable* restorable, void* userData) {
        auto* entry = static_cast<Entry*>(restorable);
        ++entry->restores;
        entry->lastUserData = userData;
        entry->holdsResource = true;
        // An entry that was released is unregistered by now, so this takes effect and keeps it for
        // the next cycle. On an entry that is still registered it changes nothing.
        entry->registerRestore(reload, userData);
    }

    std::string label;
    int releases = 0;
    int restores = 0;
    // The pointer handed to the last restore, kept so that tests can check that it came through
    // unchanged.
    void* lastUserData = nullptr;
    bool holdsResource = true;
    bool unregisterOnRelease = true;
    std::function<void()> onRelease;
};

std::vector<std::string> registryLabels() {
    std::vector<std::string> labels;
    // Gives the labels in list order. The cast holds only while everything registered is an Entry.
    for (Restorable* entry : Restorable::getRegistry())
        labels.push_back(static_cast<Entry*>(entry)->label);
    return labels;
}

using Labels = std::vector<std::string>;

class RestorableTest : public ::testing::Test {
protected:
    // The registry is static and outlives each test, so it is emptied before and after.
    void SetUp() override { Restorable::clearRegistry(); }
    void TearDown() override { Restorable::clearRegistry(); }
    // Only its address matters: it serves as user data that tests can recognize.
    int data = 0;
};

TEST_F(RestorableTest, RegisteringTwiceKeepsTheFirstCallbackAndData) {
    Entry a("a");
    int other = 0;
    bool secondCalled = false;
    a.registerRestore(Entry::reload, &data);
    // The entry is already registered, so this callback and its data are ignored until it has been
    // unregistered.
    a.registerRestore([&secondCalled](Restorable*, void*) { secondCalled = true; }, &other);
    EXPECT_EQ(registryLabels(), Labels{"a"});
    EXPECT_EQ(a.getRestoreUserData(), &data);
    a.restore();
    EXPECT_EQ(a.restores, 1);
    EXPECT_EQ(a.lastUserData, &data);
    EXPECT_FALSE(secondCalled);
}

TEST_F(RestorableTest, UnregisterRemovesOnlyThatEntry) {
    Entry a("a"), b("b"), c("c"), never("never");
    a.registerRestore(Entry::reload, nullptr);
    b.registerRestore(Entry::reload, nullptr);
    c.registerRestore(Entry::reload, nullptr);

    never.unregisterRestore();
    EXPECT_EQ(registryLabels(), (Labels{"a", "b", "c"}));

    b.unregisterRestore();
    EXPECT_EQ(registryLabels(), (Labels{"a", "c"}));
    EXPECT_FALSE(b.isRegistered());
    // A second unregistering, like the one of an entry that was never registered, leaves the
    // others in place.
    b.unregisterRestore();
    EXPECT_EQ(registryLabels(), (Labels{"a", "c"}));
}

TEST_F(RestorableTest, DestructionLeavesTheRegistry) {
    Entry a("a");
    {
        Entry b("b");
        b.registerRestore(Entry::reload, nullptr);
        // Registered after b, so b's destruction must close the gap in front of it. No release is
        // called here; the destructor alone takes b off the list.
        a.registerRestore(Entry::reload, nullptr);
    }
    EXPECT_EQ(registryLabels(), Labels{"a"});
}

TEST_F(RestorableTest, RestoreWithoutCallbackDoesNothing) {
    Entry a("a");
    a.restore();
    EXPECT_EQ(a.restores, 0);
}

TEST_F(RestorableTest, ReleaseAllKeepsEntriesInOrderAndReleasesEachOnce) {
    Entry a("a"), b("b"), c("c");
    for (Entry* entry : {&a, &b, &c})
        entry->registerRestore(Entry::reload, &data);

    Restorable::releaseAll();

    // All three have unregistered in release, yet they stay listed: restoreAll needs to know whom
    // to restore, and in which order.
    EXPECT_EQ(registryLabels(), (Labels{"a", "b", "c"}));
    for (Entry* entry : {&a, &b, &c}) {
        EXPECT_EQ(entry->releases, 1) << entry->label;
        EXPECT_FALSE(entry->isRegistered()) << entry->label;
    }
}

TEST_F(RestorableTest, ContextLossCycleRebuildsEveryEntry) {
    Entry a("a"), b("b"), c("c");
    for (Entry* entry : {&a, &b, &c})
        entry->registerRestore(Entry::reload, &data);

    // The second round works only if the first left the entries registered again, so each must end
    // with 2 releases and 2 restores.
    for (int cycle = 0; cycle < 2; ++cycle) {
        Restorable::releaseAll();
        Restorable::restoreAll();
    }

    EXPECT_EQ(registryLabels(), (Labels{"a", "b", "c"}));
    for (Entry* entry : {&a, &b, &c}) {
        EXPECT_EQ(entry->releases, 2) << entry->label;
        EXPECT_EQ(entry->restores, 2) << entry->label;
        EXPECT_TRUE(entry->holdsResource) << entry->label;
        EXPECT_TRUE(entry->isRegistered()) << entry->label;
        EXPECT_EQ(entry->lastUserData, &data) << entry->label;
    }
}

TEST_F(RestorableTest, CallbackThatReplacesItselfWhileRunning) {
    // The stored callback is replaced by the registration inside it; what it
    // captured must stay alive until it returns.
    Entry a("a");
    auto text = std::make_shared<std::string>("reloaded");
    std::string seen;
    std::function<void(Restorable*, void*)> callback;
    callback = [text, &seen](Restorable* entry, void* userData) {
        // The release before has unregistered the entry, so this registration takes effect and
        // replaces the function that is running. The next line still reads the captured text.
        entry->registerRestore([](Restorable*, void*) {}, userData);
        seen = *text;
    };
    a.registerRestore(callback, nullptr);
    // Drops the test's own copies. From here on only the function stored in the registry keeps the
    // string alive.
    callback = nullptr;
    text.reset();
    Restorable::releaseAll();
    Restorable::restoreAll();
    EXPECT_EQ(seen, "reloaded");
    EXPECT_EQ(registryLabels(), Labels{"a"});
}

TEST_F(RestorableTest, EntryWithoutCallbackDropsOutOnRestoreAll) {
    Entry a("a"), b("b");
    // With no callback nothing can register the entry again after its release, so restoreAll takes
    // it off the list.
    a.registerRestore(nullptr, nullptr);
    b.registerRestore(Entry::reload, nullptr);
    Restorable::releaseAll();
    Restorable::restoreAll();
    EXPECT_EQ(registryLabels(), Labels{"b"});
    EXPECT_EQ(a.restores, 0);
    EXPECT_FALSE(a.isRegistered());
}

TEST_F(RestorableTest, EntryWhoseReleaseKeptItsRegistrationIsRestoredAndStaysListed) {
    Entry a("a"), b("b");
    a.unregisterOnRelease = false;
    a.registerRestore(Entry::reload, nullptr);
    b.registerRestore(Entry::reload, nullptr);

    Restorable::releaseAll();
    // With the flag off, release leaves the entry registered. restoreAll must still run its
    // callback, and the registration inside that callback is then a repeat that must not list the
    // entry twice.
    EXPECT_TRUE(a.isRegistered());
    Restorable::restoreAll();

    EXPECT_EQ(a.restores, 1);
    EXPECT_EQ(registryLabels(), (Labels{"a", "b"}));
    // It takes part in the next context loss as well.
    Restorable::releaseAll();
    EXPECT_EQ(a.releases, 2);
}

TEST_F(RestorableTest, EntryRegisteredDuringReleaseAllStaysListed) {
    Entry a("a"), b("b"), late("late");
    a.onRelease = [&late] { late.registerRestore(Entry::reload, nullptr); };
    a.registerRestore(Entry::reload, nullptr);
    b.registerRestore(Entry::reload, nullptr);

    Restorable::releaseAll();

    EXPECT_EQ(registryLabels(), (Labels{"a", "b", "late"}));
    // An entry added during the pass goes to the end of the list and is not released in that same
    // pass, but restoreAll does reach it.
    EXPECT_EQ(late.releases, 0);
    EXPECT_TRUE(late.isRegistered());
    Restorable::restoreAll();
    EXPECT_EQ(late.restores, 1);
    EXPECT_EQ(registryLabels(), (Labels{"a", "b", "late"}));
}

TEST_F(RestorableTest, EntryThatRegistersAgainDuringReleaseAllIsListedOnce) {
    Entry a("a");
    // Runs after the entry has unregistered but while the pass still holds its place, so the new
    // registration must not add a second one.
    a.onRelease = [&a] { a.registerRestore(Entry::reload, nullptr); };
    a.registerRestore(Entry::reload, nullptr);
    Restorable::releaseAll();
    EXPECT_EQ(registryLabels(), Labels{"a"});
}

TEST_F(RestorableTest, RegisteringAReleasedEntryDoesNotListItTwice) {
    Entry a("a");
    a.registerRestore(Entry::reload, nullptr);
    Restorable::releaseAll();
    a.registerRestore(Entry::reload, nullptr);  // rebuilt by other code before restore all
    EXPECT_EQ(registryLabels(), Labels{"a"});
    Restorable::restoreAll();
    EXPECT_EQ(a.restores, 1);
    EXPECT_EQ(registryLabels(), Labels{"a"});
}

TEST_F(RestorableTest, ReleasedEntryDestroyedBeforeRestoreAllIsForgotten) {
    Entry a("a");
    a.registerRestore(Entry::reload, nullptr);
    {
        Entry gone("gone");
        gone.registerRestore(Entry::reload, nullptr);
        // Afterwards gone is unregistered but still listed. Its destructor must take it off the
        // list even so, or restoreAll would follow a pointer to a destroyed object.
        Restorable::releaseAll();
        EXPECT_FALSE(gone.isRegistered());
    }
    EXPECT_EQ(registryLabels(), Labels{"a"});
    Restorable::restoreAll();
    EXPECT_EQ(registryLabels(), Labels{"a"});
}

TEST_F(RestorableTest, EntryDestroyedByAnotherDuringAPassIsSkipped) {
    // The same scene is played for both passes: a, first in the list, destroys doomed, the second,
    // and the pass must skip it and still reach c.
    for (bool restoring : {false, true}) {
        Restorable::clearRegistry();
        Entry a("a");
        auto* doomed = new Entry("doomed");
        Entry c("c");
        // Sets the pointer to null as well, so that the test can tell that the deletion took
        // place.
        auto destroyDoomed = [&doomed] {
            delete doomed;
            doomed = nullptr;
        };
        if (restoring) {
            a.registerRestore(
                [&destroyDoomed](Restorable* entry, void* userData) {
                    // Destroys the neighbour first and then does the usual reload, so that a stays
                    // registered.
                    destroyDoomed();
                    Entry::reload(entry, userData);
                },
                nullptr);
        } else {
            a.onRelease = destroyDoomed;
            a.registerRestore(Entry::reload, nullptr);
        }
        doomed->registerRestore(Entry::reload, nullptr);
        c.registerRestore(Entry::reload, nullptr);

        // Without a releaseAll before it, restoreAll works on entries that are still registered.
        if (restoring)
            Restorable::restoreAll();
        else
            Restorable::releaseAll();

        EXPECT_EQ(doomed, nullptr);
        EXPECT_EQ(registryLabels(), (Labels{"a", "c"})) << (restoring ? "restore all" : "release all");
        // A count of 1 for c shows that the gap neither ended the pass early nor made it visit c
        // twice.
        EXPECT_EQ(restoring ? c.restores : c.releases, 1);
    }
}

TEST_F(RestorableTest, ClearRegistryLeavesFlagsAlone) {
    Entry a("a");
    a.registerRestore(Entry::reload, nullptr);
    EXPECT_FALSE(Restorable::isRegistryEmpty());
    Restorable::clearRegistry();
    EXPECT_TRUE(Restorable::isRegistryEmpty());
    // Clearing empties only the list. The entry still regards itself as registered, so here the
    // flag and the list differ.
    EXPECT_TRUE(a.isRegistered());
    // Unregistering what the registry no longer lists is harmless.
    a.unregisterRestore();
    EXPECT_TRUE(Restorable::isRegistryEmpty());
}

TEST_F(RestorableTest, CopyStartsUnregistered) {
    Entry a("a");
    a.registerRestore(Entry::reload, &data);
    Entry copy(a);
    EXPECT_FALSE(copy.isRegistered());
    // The copy takes over Entry's own fields but neither the registration nor its user data.
    EXPECT_EQ(copy.getRestoreUserData(), nullptr);
    // The label was copied too, so it is changed to tell the two apart in the list.
    copy.label = "copy";
    copy.registerRestore(Entry::reload, nullptr);
    EXPECT_EQ(registryLabels(), (Labels{"a", "copy"}));
}

TEST_F(RestorableTest, RegistrationFromSeveralThreadsListsEveryEntryOnce) {
    constexpr int kThreads = 4;
    constexpr int kEach = 250;
    // A list never moves its elements, so the addresses given to the registry and to the pointers
    // below stay valid as it grows.
    std::list<Entry> entries;
    for (int i = 0; i < kThreads * kEach; ++i)
        entries.emplace_back(std::to_string(i));
    std::vector<Entry*> pointers;
    for (Entry& entry : entries)
        pointers.push_back(&entry);

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&pointers, t] {
            for (int i = 0; i < kEach; ++i) {
                // Each thread has its own block of 250 entries: thread 2 with i = 3 takes number
                // 503. Only the registry is shared between them.
                Entry* entry = pointers[static_cast<size_t>(t * kEach + i)];
                entry->registerRestore(Entry::reload, nullptr);
                entry->registerRestore(Entry::reload, nullptr);
                // Odd numbers leave again, so 125 entries remain for each thread and 500 in total.
                // A repeated registration that got listed twice would raise that number.
                if (i % 2)
                    entry->unregisterRestore();
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(Restorable::getRegistry().size(), size_t{kThreads * kEach / 2});
}

}  // namespace
