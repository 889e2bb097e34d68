// The emitter's settings, insert modes and draw list, its errors, its copy,
// the name tables, and callbacks that change the emitter while it runs them.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/particles/particle_system.h"
#include "tests/engine/particles/particle_test_support.h"

namespace {

using engine::InsertMode;
using engine::ParticleSystem;
using engine::spParticleSystem;
using particles_test::ScriptedRandom;
using particles_test::step;

// The draw list from the head, as store slots; checks the back links too.
std::vector<long> drawOrder(const ParticleSystem& ps) {
    // Follows the next links from the head and turns each record's address into its slot by
    // subtracting the start of the store. The last record visited must be the tail, and the number
    // visited must equal the particle count, so a record dropped from the list or left in it after
    // its death is noticed.
    std::vector<long> order;
    const ParticleSystem::Particle* previous = nullptr;
    for (const ParticleSystem::Particle* p = ps.getHead(); p; p = p->next) {
        EXPECT_EQ(p->prev, previous);
        order.push_back(p - ps.getStore());
        previous = p;
    }
    EXPECT_EQ(ps.getTail(), previous);
    EXPECT_EQ(order.size(), ps.getCount());
    return order;
}

TEST(ParticleEmitter, CapacitiesAndRatesOutsideTheirRangesAreRefused) {
    // Zero, one above the limit of 20000, and the largest 32-bit value, which is what a -1 turns
    // into when converted to unsigned.
    for (uint32_t size : {0u, 20001u, 4294967295u})
        EXPECT_THROW(
            {
                try {
                    ParticleSystem ps(size);
                } catch (const std::logic_error& e) {
                    // The inner catch checks the text and throws on, so that EXPECT_THROW still
                    // sees the exception and fails if there was none.
                    EXPECT_STREQ(e.what(), "Invalid ParticleSystem size.");
                    throw;
                }
            },
            std::logic_error);
    spParticleSystem ps(new ParticleSystem(20000));
    // These particles are here to show that a refused resize leaves both the capacity and the
    // living particles alone.
    ps->emit(3);
    try {
        ps->setBufferSize(0);
        FAIL();
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Invalid buffer size");
    }
    EXPECT_EQ(ps->getBufferSize(), 20000u);
    EXPECT_EQ(ps->getCount(), 3u);
    ps->setEmissionRate(4);
    try {
        ps->setEmissionRate(-1);
        FAIL();
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Invalid emission rate");
    }
    EXPECT_FLOAT_EQ(ps->getEmissionRate(), 4);
    // An accepted resize, unlike the refused one, empties the store: the count goes from 3 to 0.
    ps->setBufferSize(5);
    EXPECT_EQ(ps->getBufferSize(), 5u);
    EXPECT_EQ(ps->getCount(), 0u);
}

TEST(ParticleEmitter, EmitFillsAtMostTheFreeRoomAndOnlyWhileActive) {
    spParticleSystem ps(new ParticleSystem(4));
    ps->emit(3);
    // Only one place is left, so this call adds one particle and drops the other two without an
    // error.
    ps->emit(3);
    EXPECT_TRUE(ps->isFull());
    ps->reset();
    ps->pause();
    ps->emit(2);
    EXPECT_TRUE(ps->isEmpty());
    ps->start();
    // The largest possible request is cut to the free room of 4.
    ps->emit(4294967295u);
    EXPECT_EQ(ps->getCount(), 4u);
}

// Paused or stopped by what was done last, whatever life the emitter has
// left: a pause before any step (its whole life left) is still a pause.
TEST(ParticleEmitter, PausedAndStoppedFollowTheLastControlCall) {
    enum Step { Start, Pause, Stop, Reset, Run, Lifetime };
    struct Case {
        const char* name;
        float lifetime;
        std::vector<Step> steps;
        bool active, paused, stopped;
    };
    // Exactly one of the three flags is true in each row. A lifetime of -1 means the emitter never
    // runs out by itself.
    const Case cases[] = {
        {"new", -1, {}, true, false, false},
        {"unlimited, paused at once", -1, {Start, Pause}, false, true, false},
        {"limited, paused at once", 5, {Pause}, false, true, false},
        {"unlimited, paused after a step", -1, {Run, Pause}, false, true, false},
        {"limited, paused after a step", 5, {Run, Pause}, false, true, false},
        {"stopped", -1, {Stop}, false, false, true},
        {"stopped after a step", 5, {Run, Stop}, false, false, true},
        {"a pause keeps a stopped emitter stopped", -1, {Stop, Pause}, false, false, true},
        {"a stop ends a pause", -1, {Pause, Stop}, false, false, true},
        {"a start ends a pause", -1, {Pause, Start}, true, false, false},
        {"a reset rewinds a paused emitter's life", 5, {Run, Pause, Reset}, false, false, true},
        {"a new lifetime rewinds a paused emitter's life", -1, {Pause, Lifetime}, false, false, true},
        {"a limited life that ran out", 0.01f, {Run}, false, false, true},
    };
    for (const Case& c : cases) {
        spParticleSystem ps(new ParticleSystem(4));
        // Set before the steps, because setting a lifetime also rewinds the emitter's life, as the
        // row with the Lifetime step shows.
        ps->setEmitterLifetime(c.lifetime);
        for (Step s : c.steps) {
            switch (s) {
            case Start: ps->start(); break;
            case Pause: ps->pause(); break;
            case Stop: ps->stop(); break;
            case Reset: ps->reset(); break;
            case Run: ps->doUpdate(step(100)); break;
            case Lifetime: ps->setEmitterLifetime(3); break;
            }
        }
        EXPECT_EQ(ps->isActive(), c.active) << c.name;
        EXPECT_EQ(ps->isPaused(), c.paused) << c.name;
        EXPECT_EQ(ps->isStopped(), c.stopped) << c.name;
    }
}

TEST(ParticleEmitter, InsertModesKeepTheDrawListConsistent) {
    ScriptedRandom random;
    spParticleSystem ps(new ParticleSystem(8));
    ps->setRandom(&random);
    ps->setParticleLifetime(1, 0);
    ps->setInsertMode(InsertMode::Random);
    random.pushInteger(0);  // an empty list: k = count = 0, head and tail
    ps->emit(1);
    EXPECT_EQ(drawOrder(*ps), (std::vector<long>{0}));
    // Top appends at the tail, which is drawn last; Bottom puts the new particle before the head.
    // Slot 1 therefore follows slot 0 and slot 2 precedes it.
    ps->setInsertMode(InsertMode::Top);
    ps->emit(1);
    ps->setInsertMode(InsertMode::Bottom);
    ps->emit(1);
    EXPECT_EQ(drawOrder(*ps), (std::vector<long>{2, 0, 1}));
    ps->setInsertMode(InsertMode::Random);
    // A random insert takes one number from 0 to the current count. Below the count it names a
    // store slot, not a place in the list, and the new particle goes after that one; equal to the
    // count it means the head. The list grows from 2 0 1 to 2 0 1 3, then 2 0 4 1 3, then 5 2 0 4
    // 1 3.
    random.pushInteger(1);  // after slot 1, the tail: the new tail
    random.pushInteger(0);  // after slot 0
    random.pushInteger(5);  // k = count: the head
    ps->emit(3);
    EXPECT_EQ(drawOrder(*ps), (std::vector<long>{5, 2, 0, 4, 1, 3}));
    // Slot 0 dies: the last record (5) moves into its slot.
    const_cast<ParticleSystem::Particle&>(ps->getStore()[0]).life = 0.001f;
    // The moved record keeps its place in the draw order and only its slot changes: 5 2 0 4 1 3
    // loses the 0, and the 5 at the head is then called 0. Its neighbours' links and the head must
    // be pointed at the new address.
    ps->doUpdate(step(10));
    EXPECT_EQ(drawOrder(*ps), (std::vector<long>{0, 2, 4, 1, 3}));
}

TEST(ParticleEmitter, ACloneKeepsTheSettingsButNotTheParticlesFrameOrCallbacks) {
    spParticleSystem ps(new ParticleSystem(7));
    ps->setEmissionRate(12);
    ps->setPsPosition(3, 4);
    ps->setSizes({1, 2});
    ps->setSpeed(5, 6);
    ps->setEmitterLifetime(2);
    ps->setAnimFrames({1, 2});
    ps->setAutoDestroy(true);
    ps->setColor(engine::Color(1, 2, 3, 4));
    int calls = 0;
    ps->setOnInitParticle([&calls](ParticleSystem*, ParticleSystem::Particle*) { ++calls; });
    // Two particles run the callback twice, and calls must still be 2 at the end, after the copy
    // has emitted three of its own.
    ps->emit(2);
    spParticleSystem copy = ps->cloneEmitter();
    EXPECT_EQ(copy->getBufferSize(), 7u);
    EXPECT_EQ(copy->getCount(), 0u);
    EXPECT_FLOAT_EQ(copy->getEmissionRate(), 12);
    EXPECT_FLOAT_EQ(copy->getPsPosition().x, 3);
    EXPECT_EQ(copy->getSizes(), (std::vector<float>{1, 2}));
    float lo, hi;
    copy->getSpeed(lo, hi);
    EXPECT_FLOAT_EQ(hi, 6);
    EXPECT_FLOAT_EQ(copy->getEmitterLife(), 2);
    // From here on come the things a copy does not take over: the frame list, the picture, the
    // self-removal setting and the actor's colour, which is white again.
    EXPECT_TRUE(copy->getAnimFrames().empty());
    EXPECT_FALSE(copy->getAutoDestroy());
    EXPECT_EQ(copy->getColor(), engine::Color::white());
    EXPECT_FALSE(copy->getAnimFrame().getBaseTexture());
    copy->emit(3);
    EXPECT_EQ(calls, 2);
}

TEST(ParticleEmitter, TheNameTablesMatchExactly) {
    engine::AreaSpreadDistribution d = engine::AreaSpreadDistribution::None;
    EXPECT_TRUE(engine::distributionByName("borderrectangle", d));
    EXPECT_EQ(d, engine::AreaSpreadDistribution::BorderRectangle);
    EXPECT_FALSE(engine::distributionByName("BorderRectangle", d));
    EXPECT_FALSE(engine::distributionByName("1", d));
    // A failed lookup leaves the output as it was, so a caller may pass in a default.
    EXPECT_EQ(d, engine::AreaSpreadDistribution::BorderRectangle);
    InsertMode m = InsertMode::Top;
    // Walks the table itself, so a mode added there is covered without a change here.
    for (const auto& [name, id] : engine::kInsertModeNames) {
        EXPECT_TRUE(engine::insertModeByName(name, m));
        EXPECT_EQ(m, id);
    }
    EXPECT_FALSE(engine::insertModeByName("Random", m));
    EXPECT_FALSE(engine::insertModeByName("top ", m));
}

// ---- callbacks that change the emitter under its step ----

TEST(ParticleCallbacks, AResizeFromASeedingCallbackWaitsForTheStepsEnd) {
    spParticleSystem ps(new ParticleSystem(50));
    ps->setParticleLifetime(1, 0);
    ps->setEmissionRate(1000);
    int seen = 0;
    ps->setOnInitParticle([&seen](ParticleSystem* self, ParticleSystem::Particle* p) {
        p->size = 9;  // the record stays writable for the whole call
        // The third particle asks for the smaller store while its own record is in use. Spawning
        // stops there, though the store had room for 50, and the resize is carried out once the
        // step is done.
        if (++seen == 3)
            self->setBufferSize(2);
        // In the third call this write comes after the resize request; had the store been replaced
        // at once, p would point into released memory.
        p->size = 9;
    });
    ps->doUpdate(step(100));
    EXPECT_EQ(seen, 3);
    EXPECT_EQ(ps->getBufferSize(), 2u);
    EXPECT_EQ(ps->getCount(), 0u);
    ps->setOnInitParticle(nullptr);
    // The emitter still works after the delayed resize and fills the new store of 2.
    ps->doUpdate(step(100));
    EXPECT_EQ(ps->getCount(), 2u);
}

TEST(ParticleCallbacks, AResetOrANestedEmitFromTheCallbackKeepsTheStoreDense) {
    spParticleSystem ps(new ParticleSystem(10));
    ps->setParticleLifetime(1, 0);
    int calls = 0;
    // The calls are numbered across all emits. The first particle's call emits two more, which are
    // calls 2 and 3, so the count is 3 after the first emit. Call 4 belongs to the second emit and
    // resets.
    ps->setOnInitParticle([&calls](ParticleSystem* self, ParticleSystem::Particle*) {
        ++calls;
        if (calls == 1)
            self->emit(2);  // nested: the next records
        if (calls == 4)
            self->reset();
    });
    ps->emit(1);
    EXPECT_EQ(ps->getCount(), 3u);
    // Called for the link checks inside it; the order itself does not matter here.
    drawOrder(*ps);
    ps->emit(1);  // the fourth resets: itself discarded with the others
    EXPECT_EQ(ps->getCount(), 0u);
    // The reset emptied the draw list along with the store and left the emitter active, so the
    // next particle takes slot 0 as the sole entry.
    ps->emit(1);
    EXPECT_EQ(drawOrder(*ps), (std::vector<long>{0}));
}

TEST(ParticleCallbacks, ACallbackThatDropsTheLastReferenceFreesNothingUnderTheStep) {
    auto* parent = new engine::Actor();
    engine::spActor holder(parent);
    spParticleSystem ps(new ParticleSystem(10));
    parent->addChild(ps);
    ParticleSystem* raw = ps.get();
    // From here the parent holds the only lasting reference. The raw pointer is good until the
    // emit below, which ends the emitter's life, and must not be used after it.
    ps = nullptr;
    raw->setParticleLifetime(0.01f, 0);
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> emitterAlive = token;  // held by the emitter's callback
    int seeded = 0;
    int finishes = 0;
    std::vector<uint32_t> countsSeen;
    raw->setOnInitParticle([&holder, &seeded, &countsSeen, token](ParticleSystem* self, ParticleSystem::Particle*) {
        ++seeded;
        countsSeen.push_back(self->getCount());  // ASan: the emitter is still there
        // The second particle's call finds the holder already empty and stops here, before it
        // would use the missing parent.
        if (!holder)
            return;
        // The child is removed while the parent still exists; only then is the parent itself let
        // go.
        holder->removeChild(self);  // the parent held the last reference
        holder = nullptr;
    });
    raw->setOnFinish([&finishes](ParticleSystem*) { ++finishes; });
    // The callback's copy of the token is now the last, so the weak pointer expires when the
    // callback is destroyed and tells, without touching the emitter, that it is gone.
    token.reset();
    raw->emit(2);  // ASan would see the store freed under the second spawn
    // Both particles were seeded into the one store, the emitter went only
    // once the step was over, and an emitter that goes does not finish.
    EXPECT_EQ(seeded, 2);
    // The counts 1 and 2 show that the second spawn went into the same store, after the first had
    // already dropped the reference.
    EXPECT_EQ(countsSeen, (std::vector<uint32_t>{1, 2}));
    EXPECT_TRUE(emitterAlive.expired());
    EXPECT_EQ(finishes, 0);
}

TEST(ParticleCallbacks, DestroyDropsBothCallbacksEvenFromInsideOne) {
    spParticleSystem ps(new ParticleSystem(4));
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> alive = token;
    // The callback removes itself while it runs. Both callbacks hold the token, so it expires only
    // if both were dropped.
    ps->setOnInitParticle([token](ParticleSystem* self, ParticleSystem::Particle*) { self->destroy(); });
    ps->setOnFinish([token](ParticleSystem*) {});
    token.reset();
    ps->emit(2);
    EXPECT_TRUE(alive.expired());
    // Destroying drops callbacks, not particles: the emit under way still completes its two, the
    // second one without a callback.
    EXPECT_EQ(ps->getCount(), 2u);
}

}  // namespace
