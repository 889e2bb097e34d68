// The hook list: start-up and frame hooks in the order items were added,
// release hooks last added first, empty hooks skipped.
#include <gtest/gtest.h>

#include <string>

#include "base/hook_list.h"

namespace {

class HookList : public testing::Test {
protected:
    // Adds an item whose set hooks append "<name>.<hook>" to the trace.
    std::shared_ptr<base::MainInitItem> addTracing(const std::string& name, bool init, bool release, bool update) {
        auto item = list.add();
        if (init)
            item->onInit = [this, name] { trace += name + ".init "; };
        if (release)
            item->onRelease = [this, name] { trace += name + ".release "; };
        if (update)
            item->onUpdate = [this, name] { trace += name + ".update "; };
        return item;
    }

    base::MainInitList list;
    std::string trace;
};

TEST_F(HookList, InitAndUpdateRunInAddedOrderReleaseInReverse) {
    addTracing("A", true, true, true);
    addTracing("B", true, true, true);
    list.runInit();
    list.runUpdate();
    list.runRelease();
    EXPECT_EQ(trace, "A.init B.init A.update B.update B.release A.release ");
}

TEST_F(HookList, AnItemWithOnlyAnUpdateHookIsSkippedByTheOtherRuns) {
    addTracing("U", false, false, true);
    list.runInit();
    list.runRelease();
    EXPECT_EQ(trace, "");
    list.runUpdate();
    EXPECT_EQ(trace, "U.update ");
}

// A frame error restarts the world: the release hooks run, no init hook
// runs again, and the frame hooks go on.
TEST_F(HookList, ARestartReleasesWithoutInitAndUpdatesContinue) {
    addTracing("A", true, true, true);
    addTracing("B", false, true, true);
    list.runInit();
    list.runUpdate();
    trace.clear();
    list.runRelease();  // the restart
    list.runUpdate();   // the next frame
    EXPECT_EQ(trace, "B.release A.release A.update B.update ");
}

TEST_F(HookList, AnItemAddedDuringARunIsFirstCalledByTheNextRun) {
    auto starter = list.add();
    starter->onUpdate = [this] {
        trace += "starter ";
        if (list.size() == 1)
            addTracing("late", true, true, true);
    };
    list.runUpdate();
    EXPECT_EQ(trace, "starter ");
    list.runUpdate();
    EXPECT_EQ(trace, "starter starter late.update ");
}

TEST_F(HookList, HooksFilledAfterAddAreTheOnesCalled) {
    auto item = list.add();
    list.runInit();
    item->onInit = [this] { trace += "filled "; };
    list.runInit();
    EXPECT_EQ(trace, "filled ");
}

TEST(HookListInstance, IsOneListForTheProcess) {
    auto first = base::MainInitList::instance();
    auto second = base::MainInitList::instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first.get(), second.get());
    const size_t before = first->size();
    first->add();
    EXPECT_EQ(second->size(), before + 1);
}

}  // namespace
