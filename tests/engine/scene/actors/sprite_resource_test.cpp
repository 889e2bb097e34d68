// A sprite that manages its animation's loading holds exactly one load of
// the atlas it shows and gives back exactly that load: the atlas's count
// stays balanced whatever the order of flag changes, frame changes, copies
// and destruction, and a frame of the same atlas never reloads it.
#include <gtest/gtest.h>

#include "actors_test_support.h"
#include "engine/scene/actors/sprite.h"

namespace {

using actors_test::CountingAtlas;
using actors_test::makeAnim;
using engine::intrusive_ptr;
using engine::spSprite;
using engine::Sprite;

class ManagedLoading : public ::testing::Test {
protected:
    intrusive_ptr<CountingAtlas> atlasA{new CountingAtlas()};
    intrusive_ptr<CountingAtlas> atlasB{new CountingAtlas()};
    intrusive_ptr<engine::ResAnim> animA = makeAnim(atlasA.get(), 2, 1);
    intrusive_ptr<engine::ResAnim> animB = makeAnim(atlasB.get(), 1, 1);
};

TEST_F(ManagedLoading, AFrameOfTheSameAtlasKeepsItLoadedWithoutReloading) {
    spSprite sprite(new Sprite());
    sprite->setManageResAnim(true);
    sprite->setResAnim(animA.get(), 0);
    sprite->setResAnim(animA.get(), 1);
    sprite->setColumn(0);
    EXPECT_EQ(atlasA->getLoadCounter(), 1);
    EXPECT_EQ(atlasA->loads, 1);
    EXPECT_EQ(atlasA->unloads, 0);
    sprite = nullptr;
    EXPECT_EQ(atlasA->getLoadCounter(), 0);
    EXPECT_EQ(atlasA->unloads, 1);
}

TEST_F(ManagedLoading, SwitchingAtlasesMovesTheLoad) {
    spSprite sprite(new Sprite());
    sprite->setManageResAnim(true);
    sprite->setResAnim(animA.get());
    sprite->setResAnim(animB.get());
    EXPECT_EQ(atlasA->getLoadCounter(), 0);
    EXPECT_EQ(atlasB->getLoadCounter(), 1);
    sprite->setResAnim(nullptr);
    EXPECT_EQ(atlasB->getLoadCounter(), 0);
    EXPECT_EQ(sprite->getHeldResource(), nullptr);
}

// Every order of the flag and the frame: the count never goes below zero
// and is zero once the sprite is gone.
TEST_F(ManagedLoading, TheCountStaysBalancedInEveryOrder) {
    struct Case {
        const char* name;
        void (*steps)(Sprite&, engine::ResAnim*, engine::ResAnim*);
        int heldA, heldB;  // loads held while the sprite lives
    };
    const Case cases[] = {
        {"flag after the frame, then another frame of A",
         [](Sprite& s, engine::ResAnim* a, engine::ResAnim*) {
             s.setResAnim(a);
             s.setManageResAnim(true);
             s.setResAnim(a, 1);
         },
         1, 0},
        {"flag after the frame, then a frame of B",
         [](Sprite& s, engine::ResAnim* a, engine::ResAnim* b) {
             s.setResAnim(a);
             s.setManageResAnim(true);
             s.setResAnim(b);
         },
         0, 1},
        {"flag cleared while holding, then another frame",
         [](Sprite& s, engine::ResAnim* a, engine::ResAnim*) {
             s.setManageResAnim(true);
             s.setResAnim(a);
             s.setManageResAnim(false);
             s.setResAnim(a, 1);
         },
         0, 0},
        {"flag cleared while holding, then destroyed",
         [](Sprite& s, engine::ResAnim* a, engine::ResAnim*) {
             s.setManageResAnim(true);
             s.setResAnim(a);
             s.setManageResAnim(false);
         },
         1, 0},
        {"flag toggled without frames",
         [](Sprite& s, engine::ResAnim* a, engine::ResAnim*) {
             s.setManageResAnim(true);
             s.setManageResAnim(false);
             s.setManageResAnim(true);
             s.setResAnim(a);
             s.setResAnim(a);
         },
         1, 0},
    };
    for (const Case& c : cases) {
        // Another sprite keeps A loaded throughout: nothing the first one
        // does may take that load away.
        spSprite keeper(new Sprite());
        keeper->setManageResAnim(true);
        keeper->setResAnim(animA.get());
        {
            spSprite sprite(new Sprite());
            c.steps(*sprite, animA.get(), animB.get());
            EXPECT_EQ(atlasA->getLoadCounter(), 1 + c.heldA) << c.name;
            EXPECT_EQ(atlasB->getLoadCounter(), c.heldB) << c.name;
        }
        EXPECT_EQ(atlasA->getLoadCounter(), 1) << c.name;
        EXPECT_EQ(atlasB->getLoadCounter(), 0) << c.name;
        keeper = nullptr;
        EXPECT_EQ(atlasA->getLoadCounter(), 0) << c.name;
        EXPECT_EQ(atlasA->loads, atlasA->unloads) << c.name;
    }
}

TEST_F(ManagedLoading, ClonesAndCopiesTakeTheirOwnLoad) {
    spSprite sprite(new Sprite());
    sprite->setManageResAnim(true);
    sprite->setResAnim(animA.get());
    engine::spActor copy = sprite->clone();
    EXPECT_EQ(atlasA->getLoadCounter(), 2);

    // Copying into a sprite that already holds B gives B back.
    spSprite target(new Sprite());
    target->setManageResAnim(true);
    target->setResAnim(animB.get());
    target->copyFrom(*sprite);
    EXPECT_EQ(atlasA->getLoadCounter(), 3);
    EXPECT_EQ(atlasB->getLoadCounter(), 0);

    sprite = nullptr;
    copy = nullptr;
    target = nullptr;
    EXPECT_EQ(atlasA->getLoadCounter(), 0);
}

TEST_F(ManagedLoading, WithoutTheFlagNothingIsLoaded) {
    spSprite sprite(new Sprite());
    sprite->setResAnim(animA.get());
    engine::spActor copy = sprite->clone();
    sprite = nullptr;
    copy = nullptr;
    EXPECT_EQ(atlasA->loads, 0);
    EXPECT_EQ(atlasA->unloads, 0);
}

}  // namespace
