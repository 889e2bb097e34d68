/*
 * Checks the object base classes: the ids they hand out, names created on demand, copies,
 * reference counts, storage from the small block pool and the text of dump. Probe reports its
 * destruction through a pointer to an int, which shows the tests when an object is gone. Ids and
 * the pool are shared by the whole process, so some checks depend on what ran before them: the
 * first test needs an untouched id counter, and the storage tests look at the pool right around a
 * release.
 */
#include "engine/core/object.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include "engine/core/small_block_pool.h"

namespace {

using engine::intrusive_ptr;
using engine::Object;
using engine::ObjectBase;
using engine::SmallBlockPool;

// Counts its own destruction, so that tests can see when the last reference went.
class Probe : public Object {
public:
    explicit Probe(int* destroyed, bool assignId = true) : Object(assignId), _destroyed(destroyed) {}
    ~Probe() override {
        if (_destroyed)
            ++*_destroyed;
    }

private:
    // Not owned; the int must outlive the probe. Null means that nobody counts.
    int* _destroyed;
};

// Has no reference counter, unlike Probe, which is why dump prints "-" for its references.
class PlainProbe : public ObjectBase {};

// Must stay the first test of this file: ids count from the start of the process.
TEST(ObjectId, CountsFromOneAndZeroMeansNone) {
    ObjectBase first;
    ObjectBase second;
    ObjectBase anonymous(false);
    Object counted(false);
    // The two objects made with false took no number, so this one follows the second with 3.
    ObjectBase third(true);
    EXPECT_EQ(first.getObjectID(), 1);
    EXPECT_EQ(second.getObjectID(), 2);
    EXPECT_EQ(anonymous.getObjectID(), 0);
    EXPECT_EQ(counted.getObjectID(), 0);
    EXPECT_EQ(third.getObjectID(), 3);
}

TEST(ObjectId, CounterWrapsWithoutHandingOutZero) {
    // The counter holds the last number handed out. From 0xFFFFFFFE the next is 0xFFFFFFFF, which
    // is -1 as an int; the one after would be 0, the mark for "no id", so it is skipped and 1
    // follows.
    std::atomic<std::uint32_t> counter{0xFFFFFFFEu};
    EXPECT_EQ(engine::detail::takeObjectId(counter), -1);
    EXPECT_EQ(engine::detail::takeObjectId(counter), 1);
    EXPECT_EQ(engine::detail::takeObjectId(counter), 2);
}

TEST(ObjectId, ObjectsMadeOnSeveralThreadsNeverShareAnId) {
    constexpr int kThreads = 4;
    constexpr int kPerThread = 2000;
    // Each thread appends only to its own inner list, and the lists are read after the join, so
    // they need no lock.
    std::vector<std::vector<int>> ids(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&ids, t] {
            for (int i = 0; i < kPerThread; ++i) {
                auto* object = new Probe(nullptr);
                object->setName("thread object");
                ids[t].push_back(object->getObjectID());
                delete object;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    std::set<int> unique;
    for (const auto& list : ids)
        unique.insert(list.begin(), list.end());
    // 4 threads with 2000 objects each must give 8000 different ids; a duplicate would make the
    // set smaller.
    EXPECT_EQ(unique.size(), size_t{kThreads * kPerThread});
    EXPECT_EQ(unique.count(0), 0u);
}

TEST(ObjectName, CreatedOnFirstUse) {
    ObjectBase object;
    EXPECT_FALSE(object.hasName());
    EXPECT_FALSE(object.isName(""));
    EXPECT_FALSE(object.isName(std::string()));

    // Reading the name is what creates it. The checks above must therefore come first: without a
    // name not even the empty text matches, afterwards it does.
    EXPECT_EQ(object.getName(), "");
    EXPECT_TRUE(object.hasName());
    EXPECT_TRUE(object.isName(""));
    EXPECT_TRUE(object.isName(std::string()));
}

TEST(ObjectName, ComparesByteForByte) {
    ObjectBase object;
    // The explicit length of 9 keeps the NUL and the text behind it. A literal passed without a
    // length ends at its NUL.
    object.setName(std::string("pay\0table", 9));
    struct Case {
        std::string text;
        bool same;
    };
    const Case cases[] = {
        {std::string("pay\0table", 9), true},
        {"pay", false},
        {"Pay\0table", false},
        {std::string("pay\0tablE", 9), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(object.isName(c.text), c.same) << c.text;
    // The C-string form sees the text up to its NUL only.
    EXPECT_FALSE(object.isName("pay"));
    // The cast selects the C-string form. Null matches no name, and the object does have one here.
    EXPECT_FALSE(object.isName(static_cast<const char*>(nullptr)));
}

TEST(ObjectName, SetReleaseAndSetAgain) {
    ObjectBase object;
    object.setName("reel");
    EXPECT_TRUE(object.isName("reel"));
    EXPECT_EQ(object.obtainName(), "reel");
    object.releaseName();
    EXPECT_FALSE(object.hasName());
    EXPECT_FALSE(object.isName("reel"));
    object.releaseName();  // twice is harmless
    object.setName(std::string(200, 'x'));  // beyond the string's own inline storage
    EXPECT_EQ(object.getName(), std::string(200, 'x'));
}

TEST(ObjectName, StringObjectLivesInAPoolBlock) {
    ObjectBase object;
    const std::string& name = object.getName();
    // A size class n stands for blocks of 2 to the power n bytes. The lookup takes the address of
    // the string itself.
    EXPECT_EQ(SmallBlockPool::blockSize(&name), size_t{1} << SmallBlockPool::sizeClass(sizeof(std::string)));
}

TEST(ObjectCopy, KeepsNameAndUserDataButTakesNewId) {
    int marker = 0;
    Probe source(nullptr);
    source.setName("symbol");
    source.setUserData(&marker);
    // Raises the source's count to 1, so that the 0 expected of the copy shows that the count is
    // not copied. It is not released again, because dropping the last reference would delete an
    // object that lives on the stack.
    source.addRef();

    Probe copy(source);
    EXPECT_TRUE(copy.isName("symbol"));
    EXPECT_EQ(copy.getUserData(), &marker);
    EXPECT_NE(copy.getObjectID(), source.getObjectID());
    EXPECT_GT(copy.getObjectID(), source.getObjectID());
    EXPECT_EQ(copy.getRefCounter(), 0);
    // The names are separate strings.
    copy.setName("other");
    EXPECT_TRUE(source.isName("symbol"));

    // An object without an id does not pass that on: its copy gets a number of its own.
    ObjectBase anonymous(false);
    ObjectBase anonymousCopy(anonymous);
    EXPECT_NE(anonymousCopy.getObjectID(), 0);
    EXPECT_FALSE(anonymousCopy.hasName());
}

TEST(ObjectReferences, LastReferenceDestroysTheObject) {
    int destroyed = 0;
    {
        intrusive_ptr<Probe> a(new Probe(&destroyed));
        EXPECT_EQ(a->getRefCounter(), 1);
        {
            // A pointer to the base class shares the same counter, so the count goes from 1 to 2,
            // and the cast below makes it 3. Both go at the end of the block, which brings it back
            // to 1.
            intrusive_ptr<Object> b = a;
            EXPECT_EQ(a->getRefCounter(), 2);
            intrusive_ptr<Probe> c = engine::static_pointer_cast<Probe>(b);
            EXPECT_EQ(a->getRefCounter(), 3);
            EXPECT_TRUE(engine::dynamic_pointer_cast<Probe>(b));
        }
        EXPECT_EQ(a->getRefCounter(), 1);
        // Moving hands the reference over: the source becomes null and the count stays 1.
        intrusive_ptr<Probe> moved = std::move(a);
        EXPECT_FALSE(a);
        EXPECT_EQ(moved->getRefCounter(), 1);
        intrusive_ptr<Probe>& alias = moved;
        moved = alias;  // assigning a pointer to itself keeps the object
        EXPECT_EQ(moved->getRefCounter(), 1);
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 1);
}

TEST(ObjectReferences, ReleaseRefOnASlot) {
    int destroyed = 0;
    Probe* slot = new Probe(&destroyed);
    slot->addRef();
    slot->addRef();
    // Two references were taken and one is dropped here, so the object lives on with a count of 1
    // although the slot is cleared.
    engine::releaseRef(slot);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(destroyed, 0);

    Probe* other = nullptr;
    engine::releaseRef(other);  // a null slot is left alone
    EXPECT_EQ(other, nullptr);
}

TEST(ObjectStorage, ComesFromThePoolAndReturnsToIt) {
    int destroyed = 0;
    auto* object = new Probe(&destroyed);
    const int sizeClass = SmallBlockPool::sizeClass(sizeof(Probe));
    EXPECT_EQ(SmallBlockPool::blockSize(object), size_t{1} << sizeClass);

    SmallBlockPool& pool = SmallBlockPool::instance();
    size_t freeBefore = 0;
    {
        // The counts are read under the pool's mutex. The inner scope gives it back before reset()
        // returns a block to the same pool.
        std::lock_guard<std::mutex> lock(pool.mutex());
        freeBefore = pool.statistics()[sizeClass];
    }
    // The probe starts with a count of 0, so the holder's reference is its only one and reset()
    // destroys it. No name was set, so no string block comes back along with the object.
    intrusive_ptr<Probe> holder(object);
    holder.reset();
    EXPECT_EQ(destroyed, 1);
    std::lock_guard<std::mutex> lock(pool.mutex());
    EXPECT_EQ(pool.statistics()[sizeClass], freeBefore + 1);
}

TEST(ObjectStorage, ArraysUseThePoolToo) {
    auto* objects = new PlainProbe[3];
    objects[2].setName("last");
    EXPECT_TRUE(objects[2].isName("last"));
    // The block starts with the array's element count, ahead of the elements.
    void* block = reinterpret_cast<unsigned char*>(objects) - sizeof(size_t);
    // The elements are destroyed before the array's memory is freed. The block of the name "last"
    // is thus returned earlier, and the array's block is the last one released.
    delete[] objects;
    // A released block is the next one handed out for its class.
    void* again = SmallBlockPool::instance().lockedAllocate(3 * sizeof(PlainProbe) + sizeof(size_t));
    EXPECT_EQ(again, block);
    SmallBlockPool::instance().lockedRelease(again);
}

TEST(ObjectStorage, OverAlignedObjectsGetTheirAlignment) {
    struct alignas(64) Wide : Object {
        unsigned char lanes[64];
    };
    for (int i = 0; i < 8; ++i) {
        intrusive_ptr<Wide> wide(new Wide);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(wide.get()) % 64, 0u);
    }
}

// Capturing must be started and ended in pairs, and only one capture can run at a time, so both
// calls are kept together here.
std::string dumpText(const ObjectBase* object) {
    testing::internal::CaptureStdout();
    ObjectBase::dump(object);
    return testing::internal::GetCapturedStdout();
}

TEST(ObjectDump, CountedObjectShowsNameAndReferences) {
    Probe probe(nullptr);
    probe.addRef();
    probe.addRef();
    const std::string type = typeid(Probe).name();
    const std::string id = std::to_string(probe.getObjectID());
    EXPECT_EQ(dumpText(&probe), "id = " + id + ", name = '', typeid = '" + type + "', refs = 2\n");
    // The percent sign shows that the name is printed as data and not read as a format.
    probe.setName("bonus 100%s");
    EXPECT_EQ(dumpText(&probe), "id = " + id + ", name = 'bonus 100%s', typeid = '" + type + "', refs = 2\n");
}

TEST(ObjectDump, PlainObjectShowsNeitherNameNorReferences) {
    PlainProbe plain;
    // The name is set and still expected as '' in the dump, which shows names for
    // reference-counted objects only.
    plain.setName("hidden");
    const std::string expected = "id = " + std::to_string(plain.getObjectID()) + ", name = '', typeid = '" +
                                 typeid(PlainProbe).name() + "', refs = -\n";
    EXPECT_EQ(dumpText(&plain), expected);
}

TEST(ObjectDump, NullObjectIsReportedNotFollowed) {
    const std::string text = dumpText(nullptr);
    // rfind with position 0 tests whether the text starts with "error: "; the wording after it is
    // left open.
    EXPECT_EQ(text.rfind("error: ", 0), 0u) << text;
}

TEST(ObjectTracking, ListStaysEmpty) {
    ObjectBase a;
    Object b;
    EXPECT_TRUE(ObjectBase::trackedObjects().empty());
    // Each call must return the same list, not a new one.
    EXPECT_EQ(&ObjectBase::trackedObjects(), &ObjectBase::trackedObjects());
}

}  // namespace
