// The player and its instances against a sound system that only records:
// the volume rule, the fades on the engine time, pause and resume, the done
// notifications and the player's list.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/engine_time.h"
#include "engine/scene/event_ids.h"
#include "engine/sound/sound_player.h"
#include "fake_sound_system.h"
#include "tests/support/sound/sound_test_support.h"

namespace {

using engine::PlayOptions;
using engine::SoundInstance;
using sound_test::EngineClock;
using sound_test::FakeChannel;
using sound_test::FakeResSound;
using sound_test::FakeSoundSystem;
using sound_test::StdoutCapture;

// The event types the tests compare with are written as literal numbers rather than taken from
// engine::event_ids, so a changed id makes them fail. kComplete also comes through the done
// callback, when an automatic fade-out begins, so only the type tells it from kDone there.
constexpr int kComplete = 0x504D430A;
constexpr int kDone = 0x4E444953;
constexpr int kAboutDone = 0x44414953;

// What a callback received.
struct Received {
    int type = 0;
    int phase = 0;
    // bubbles and hasTarget start as the opposite of what the tests expect, so a record that was
    // never filled in cannot pass the EXPECT_FALSE checks.
    bool bubbles = true;
    bool hasTarget = true;
    SoundInstance* instance = nullptr;
};

// Ties a player to a recording sound system and to a clock the test moves by hand. A test plays a
// sound, moves the time with step() and then reads the channel's fields and the received events,
// so the numbers it expects are exact and do not depend on the machine's speed.
class SoundPlayerTest : public ::testing::Test {
protected:
    // The lengths are in milliseconds and the fade tests build on them: a fade-out of 1000 on tone
    // has to begin at 3000 - 1000 = 2000. Changing a length moves those times.
    SoundPlayerTest() : tone(new FakeResSound("tone", 3000)), loop(new FakeResSound("loop", 1000)) {}

    // Records every event a callback gets, in order, under a label.
    engine::EventCallback recorder(const std::string& label) {
        // The label is captured by value because the callback runs long after recorder() has
        // returned and its argument is gone.
        return engine::EventCallback::fromFunction([this, label](engine::Event* event) {
            Received r;
            r.type = event->type;
            r.phase = event->phase;
            r.bubbles = event->bubbles;
            r.hasTarget = static_cast<bool>(event->target);
            // An event of another class leaves instance null, so a check of r.instance also proves
            // that a SoundEvent was sent.
            if (auto* sound = dynamic_cast<SoundInstance::SoundEvent*>(event))
                r.instance = sound->instance;
            received.push_back(r);
            labels.push_back(label);
        });
    }
    void listen(SoundInstance& instance) {
        // The two labels tell which callback an event came through, something its type alone does
        // not show.
        instance.setDoneCallback(recorder("done"));
        instance.setAboutDoneCallback(recorder("about"));
    }
    // Moves the engine time on and runs one player update.
    void step(int ms) {
        // The time has to move before the update, since the fades are worked out at updates; the
        // other way round each volume would lag one step behind. step(0) is an update at an
        // unchanged time.
        clock.advance(ms);
        player.update();
    }
    // Comparing the whole list checks the kinds of events, their order and their number at once,
    // so an extra event fails a test as surely as a lost one.
    std::vector<int> types() const {
        std::vector<int> out;
        for (const Received& r : received)
            out.push_back(r.type);
        return out;
    }

    // Members are destroyed in reverse order, so the player goes before the clock and the sound
    // system it works with. Keep these two declared ahead of it.
    FakeSoundSystem system;
    EngineClock clock;
    engine::SoundPlayer player;
    engine::intrusive_ptr<FakeResSound> tone;
    engine::intrusive_ptr<FakeResSound> loop;
    std::vector<Received> received;
    std::vector<std::string> labels;
};

// The instance must still hold a channel, because stop() leaves getChannel() null. Tests that look
// at a channel after the end therefore take the reference first. The cast is unchecked and relies
// on the channels coming from a FakeSoundSystem.
FakeChannel& channelOf(const engine::intrusive_ptr<SoundInstance>& instance) {
    return *static_cast<FakeChannel*>(instance->getChannel().get());
}

// ---- starting a play ----

TEST_F(SoundPlayerTest, TheOptionsVolumeOrThePlayersVolumeReachesTheChannel) {
    struct Case {
        float playerVolume;
        float optionsVolume;
        float expected;
    };
    // A negative volume in the options means none was given, so -0.01 with a player at 0.5 yields
    // 0.5. Zero is a real volume: it yields silence, not the player's 0.5.
    const Case cases[] = {{1.0f, -1.0f, 1.0f}, {0.5f, -1.0f, 0.5f}, {0.5f, -0.01f, 0.5f},
                          {0.5f, 0.0f, 0.0f},  {0.5f, 0.8f, 0.8f}};
    for (const Case& c : cases) {
        player.setVolume(c.playerVolume);
        auto instance = player.play(tone.get(), PlayOptions().setVolume(c.optionsVolume));
        ASSERT_TRUE(instance->isPlaying());
        EXPECT_FLOAT_EQ(instance->getVolume(), c.expected) << c.playerVolume << " " << c.optionsVolume;
        EXPECT_FLOAT_EQ(channelOf(instance).desc.volume, c.expected);
        instance->stop();
    }
}

TEST_F(SoundPlayerTest, ThePlayHandsTheOptionsAndTheHooksToTheChannel) {
    PlayOptions options;
    options.setPitch(1.5f).pause().setSeek(250);
    auto instance = player.play(tone.get(), options);
    const FakeChannel& channel = channelOf(instance);
    EXPECT_EQ(channel.plays, 1);
    EXPECT_EQ(channel.desc.sound, &tone->sound);
    EXPECT_EQ(channel.desc.name, "tone");
    EXPECT_FLOAT_EQ(channel.desc.pitch, 1.5f);
    EXPECT_TRUE(channel.paused);
    EXPECT_FALSE(channel.desc.looped);
    EXPECT_EQ(channel.desc.seek, 250);
    // The hooks find their instance through this context, so they must no longer be called once
    // the instance is destroyed; a later test checks that.
    EXPECT_EQ(channel.desc.hookContext, instance.get());
    EXPECT_NE(channel.desc.finishedHook, nullptr);
    EXPECT_NE(channel.desc.aboutEndHook, nullptr);
    EXPECT_EQ(instance->getResource(), tone.get());
    EXPECT_EQ(instance->getPlayer(), &player);
    EXPECT_EQ(instance->getDuration(), 3000);
    EXPECT_FLOAT_EQ(instance->getPitch(), 1.5f);
}

TEST_F(SoundPlayerTest, AResourceWithoutASoundIsRefusedAndChangesNothing) {
    tone->hasSound = false;
    // There are two ways to have no sound: a resource that lacks one, which the message names, and
    // no resource at all, where there is no name to give.
    const std::pair<engine::ResSound*, const char*> cases[] = {{tone.get(), "no sound resource 'tone'"},
                                                                {nullptr, "no sound resource: none given"}};
    for (const auto& [resource, text] : cases) {
        try {
            player.play(resource);
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), text);
        }
    }
    // The exception has to come before an instance is listed or a channel taken, or a refused play
    // would leave something behind.
    EXPECT_TRUE(player.getInstances().empty());
    EXPECT_FALSE(system.channel(0).busy);
}

TEST_F(SoundPlayerTest, WithoutAFreeChannelTheInstanceComesBackInert) {
    // The system made last is the one the player uses, so these plays go to a single channel
    // instead of the fixture's.
    FakeSoundSystem small(1);
    auto first = player.play(loop.get(), PlayOptions().loop());
    std::string log;
    engine::intrusive_ptr<SoundInstance> second;
    {
        StdoutCapture capture;
        second = player.play(tone.get(), PlayOptions().setVolume(0.5f));
        log = capture.text();
    }
    EXPECT_NE(log.find("warning: sound play: no free channels"), std::string::npos) << log;
    EXPECT_TRUE(first->isPlaying());
    EXPECT_FALSE(second->isPlaying());
    EXPECT_EQ(second->getPosition(), 0);
    // The setters store what the instance owns; nothing else happens.
    second->setVolume(0.25f);
    second->setPitch(2.0f);
    second->setCoord(1, 2, 3);
    second->pause(0);
    second->fadeOut(100);
    EXPECT_FLOAT_EQ(second->getVolume(), 0.25f);
    EXPECT_FLOAT_EQ(second->getPitch(), 2.0f);
    EXPECT_EQ(second->getDuration(), 3000);
    // This channel belongs to the first instance. Its volume is still the 1.0 it was played at, so
    // the second one's 0.25 did not reach it.
    EXPECT_FLOAT_EQ(small.channel(0).desc.volume, 1.0f);
    // The silent instance is listed like any other and leaves at the next update, as one that has
    // ended does.
    ASSERT_EQ(player.getInstances().size(), 2u);
    step(1);
    ASSERT_EQ(player.getInstances().size(), 1u);
    EXPECT_EQ(player.getInstances()[0], first);
}

TEST_F(SoundPlayerTest, ABurstWithoutFreeChannelsIsToldOnceNamingItsFirstSound) {
    FakeSoundSystem small(1);
    auto busy = player.play(loop.get(), PlayOptions().loop());
    const std::string line = "warning: sound play: no free channels for 'tone'; sounds played until a channel is "
                             "free stay silent\n";
    {
        StdoutCapture capture;
        // Only the first of the 24 plays is tone, so the single expected line also shows that the
        // warning names the first sound refused and not the latest.
        for (int n = 0; n < 24; ++n)
            player.play(n == 0 ? tone.get() : loop.get());
        step(1);  // the channel is still busy: the same burst
        player.play(loop.get());
        EXPECT_EQ(capture.text(), line);
    }
    // A channel free again ends the burst; the next one is told again.
    busy->stop();
    step(1);
    // The loop takes the freed channel again, so the two plays after it find none and form a new
    // burst.
    player.play(loop.get(), PlayOptions().loop());
    StdoutCapture capture;
    player.play(tone.get());
    player.play(tone.get());
    EXPECT_EQ(capture.text(), line);
}

// ---- fades on the player clock ----

TEST_F(SoundPlayerTest, AFadeInRisesLinearlyFromZeroToTheVolume) {
    auto instance = player.play(tone.get(), PlayOptions().fade(500, 0).setVolume(0.8f));
    FakeChannel& channel = channelOf(instance);
    // The play itself hands over volume 0. If that were left to the first update, the sound would
    // begin at full volume.
    EXPECT_FLOAT_EQ(channel.desc.volume, 0.0f);
    EXPECT_EQ(instance->getState(), SoundInstance::FadingIn);
    struct Step {
        int ms;
        float volume;
        SoundInstance::State state;
    };
    // The steps add up: at 100 ms the volume is 0.8 * 100 / 500 = 0.16, at 250 it is 0.40, at 499
    // it is 0.7984. At exactly 500 the fade is over and the state changes, with no further update
    // needed.
    const Step steps[] = {{100, 0.16f, SoundInstance::FadingIn},
                          {150, 0.40f, SoundInstance::FadingIn},
                          {249, 0.7984f, SoundInstance::FadingIn},
                          {1, 0.8f, SoundInstance::Playing},
                          {100, 0.8f, SoundInstance::Playing}};
    for (const Step& s : steps) {
        step(s.ms);
        EXPECT_NEAR(channel.desc.volume, s.volume, 1e-5) << "after " << player.getTime();
        EXPECT_EQ(instance->getState(), s.state);
    }
}

TEST_F(SoundPlayerTest, ANegativeFadeInCountsAsNone) {
    auto instance = player.play(tone.get(), PlayOptions().fade(-200, 0));
    EXPECT_FLOAT_EQ(channelOf(instance).desc.volume, 1.0f);
    EXPECT_EQ(instance->getState(), SoundInstance::Playing);
    // The update must not work out a rise from the negative length either, so the volume is
    // checked again after it.
    step(50);
    EXPECT_FLOAT_EQ(channelOf(instance).desc.volume, 1.0f);
}

TEST_F(SoundPlayerTest, TheAutomaticFadeOutSendsCompleteFadesAndStopsWithoutDone) {
    auto instance = player.play(tone.get(), PlayOptions().fade(0, 1000));
    listen(*instance);
    FakeChannel& channel = channelOf(instance);
    step(1999);
    EXPECT_TRUE(received.empty());
    EXPECT_EQ(instance->getState(), SoundInstance::Playing);
    step(1);  // t = 2000
    ASSERT_EQ(types(), std::vector<int>{kComplete});
    // The start of the fade-out is told through the done callback, well before the sound is
    // silent.
    EXPECT_EQ(labels[0], "done");
    EXPECT_EQ(received[0].phase, 2);
    EXPECT_FALSE(received[0].bubbles);
    EXPECT_FALSE(received[0].hasTarget);
    EXPECT_EQ(instance->getState(), SoundInstance::FadingOut);
    step(500);  // t = 2500
    EXPECT_NEAR(channel.desc.volume, 0.5f, 1e-5);
    step(500);  // t = 3000: the end of the fade, not past it
    EXPECT_NEAR(channel.desc.volume, 0.0f, 1e-5);
    EXPECT_TRUE(instance->isPlaying());
    // The stop needs a time past the end of the fade: at 3000 the instance still plays at volume
    // 0, at 3001 it stops.
    step(1);
    EXPECT_FALSE(instance->isPlaying());
    EXPECT_EQ(channel.stops, 1);
    EXPECT_EQ(types(), std::vector<int>{kComplete}) << "no done event after a fade-out";
    EXPECT_TRUE(player.getInstances().empty());
}

TEST_F(SoundPlayerTest, AFadeOutLongerThanTheSoundStartsAtTheFirstUpdate) {
    auto instance = player.play(tone.get(), PlayOptions().fade(0, 4000));
    listen(*instance);
    // The fade-out would begin at 3000 - 4000 = -1000, which has already passed at time 0, so an
    // update without any time moving is enough.
    step(0);
    EXPECT_EQ(types(), std::vector<int>{kComplete});
    EXPECT_EQ(instance->getState(), SoundInstance::FadingOut);
}

TEST_F(SoundPlayerTest, TheAutomaticFadeOutOfASoundOfNoKnownLengthYetIsPlacedOnceItIsKnown) {
    // A decode that has not read the file's headers yet.
    tone->sound.durationKnown = false;
    auto instance = player.play(tone.get(), PlayOptions().fade(0, 1000));
    listen(*instance);
    step(500);
    EXPECT_TRUE(received.empty()) << "no fade-out for a length of 0";
    EXPECT_EQ(instance->getState(), SoundInstance::Playing);
    tone->sound.durationKnown = true;
    // The start is counted from the play, not from the moment the length became known: 500 + 1499
    // = 1999 is still one short of 2000. Counted from the latter it would be 2500.
    step(1499);  // t = 1999
    EXPECT_TRUE(received.empty());
    step(1);  // t = 2000: 3000 ms less the fade's 1000
    EXPECT_EQ(types(), std::vector<int>{kComplete});
    EXPECT_EQ(instance->getState(), SoundInstance::FadingOut);
}

TEST_F(SoundPlayerTest, ALoopedSoundNeverFadesOutByItself) {
    auto instance = player.play(loop.get(), PlayOptions().loop().fade(0, 500));
    listen(*instance);
    // Ten steps make 4000 ms, four rounds of the 1000 ms loop. Without the loop the fade-out would
    // have begun at 1000 - 500 = 500.
    for (int i = 0; i < 10; ++i)
        step(400);
    EXPECT_TRUE(received.empty());
    EXPECT_EQ(instance->getState(), SoundInstance::Playing);
    EXPECT_FLOAT_EQ(channelOf(instance).desc.volume, 1.0f);
}

TEST_F(SoundPlayerTest, ARequestedFadeOutFallsLinearlyThenStopsWithoutAnEvent) {
    auto instance = player.play(tone.get(), PlayOptions().setVolume(0.5f));
    listen(*instance);
    FakeChannel& channel = channelOf(instance);
    step(100);
    instance->fadeOut(400);
    // The fade runs from 100 to 500, so at 200 a quarter is gone: 0.5 * (1 - 100 / 400) = 0.375.
    // It reaches 0 at 500 and the instance stops at 501. Unlike the automatic fade-out, it sends
    // no kComplete.
    step(100);
    EXPECT_NEAR(channel.desc.volume, 0.375f, 1e-5);
    step(300);
    EXPECT_NEAR(channel.desc.volume, 0.0f, 1e-5);
    step(1);
    EXPECT_FALSE(instance->isPlaying());
    EXPECT_TRUE(received.empty());
}

TEST_F(SoundPlayerTest, AFadeOutOfNoLengthEndsAtOnceWithTheDoneEvent) {
    for (int length : {0, -250}) {
        received.clear();
        auto instance = player.play(tone.get());
        listen(*instance);
        FakeChannel& channel = channelOf(instance);
        step(10);
        instance->fadeOut(length);
        EXPECT_FALSE(instance->isPlaying()) << length;
        EXPECT_FALSE(channel.busy);
        // The event is sent from within fadeOut(), before any update runs. It is kDone alone,
        // whereas a sound that ends by itself sends kAboutDone first and a plain stop() sends
        // nothing.
        ASSERT_EQ(types(), std::vector<int>{kDone}) << length;
        EXPECT_EQ(received[0].instance, instance.get());
        step(10);
        EXPECT_EQ(received.size(), 1u) << "once only";
    }
}

// ---- pause and resume ----

TEST_F(SoundPlayerTest, PauseAndResumeWithoutFadesActAtOnce) {
    auto instance = player.play(tone.get(), PlayOptions().setVolume(0.6f));
    FakeChannel& channel = channelOf(instance);
    instance->pause(0);
    // Without a fade the channel is paused inside the call; no update is needed.
    EXPECT_TRUE(channel.paused);
    step(100);
    instance->resume(0);
    EXPECT_FALSE(channel.paused);
    EXPECT_FLOAT_EQ(channel.desc.volume, 0.6f);
}

TEST_F(SoundPlayerTest, AFadedPauseFadesToSilenceThenPausesAndAFadedResumeFadesBackIn) {
    auto instance = player.play(tone.get(), PlayOptions().setVolume(0.6f));
    FakeChannel& channel = channelOf(instance);
    step(100);
    instance->pause(300);
    // The fade-out runs from 100 to 400, so at 250 the volume is 0.6 * 150 / 300 = 0.3. The step
    // of 151 goes to 401, just past the end, and only then is the channel paused.
    step(150);
    EXPECT_NEAR(channel.desc.volume, 0.3f, 1e-5);
    EXPECT_FALSE(channel.paused);
    step(151);
    EXPECT_TRUE(channel.paused);
    step(100);
    instance->resume(300);
    EXPECT_FALSE(channel.paused);
    // The channel runs again at once but from volume 0, so the sound does not jump in at 0.6
    // before the first update.
    EXPECT_FLOAT_EQ(channel.desc.volume, 0.0f);
    EXPECT_EQ(instance->getState(), SoundInstance::FadingIn);
    step(150);
    EXPECT_NEAR(channel.desc.volume, 0.3f, 1e-5);
    step(150);
    EXPECT_NEAR(channel.desc.volume, 0.6f, 1e-5);
    EXPECT_EQ(instance->getState(), SoundInstance::Playing);
    // The faded pause left the fade-out alone: the sound plays on and still
    // reports its end.
    step(500);
    EXPECT_TRUE(instance->isPlaying());
    // The callbacks are set only now, so the list below holds nothing but the events of the end
    // itself.
    listen(*instance);
    channel.end();
    EXPECT_EQ(types(), (std::vector<int>{kAboutDone, kDone}));
}

TEST_F(SoundPlayerTest, AResumeWithoutFadeAfterAFadedPauseRestoresTheVolumeForGood) {
    auto instance = player.play(tone.get(), PlayOptions().setVolume(0.6f));
    FakeChannel& channel = channelOf(instance);
    instance->pause(200);
    step(300);
    ASSERT_TRUE(channel.paused);
    instance->resume(0);
    EXPECT_FALSE(channel.paused);
    // The faded pause had brought the channel to 0, so resume(0) has to put the volume back as
    // well as lift the pause.
    EXPECT_FLOAT_EQ(channel.desc.volume, 0.6f);
    // A fade left over from the pause would silence or pause the channel again at the next update,
    // so one more runs before the second check.
    step(100);
    EXPECT_FALSE(channel.paused);
    EXPECT_FLOAT_EQ(channel.desc.volume, 0.6f);
}

// ---- ends, stops and the player's list ----

TEST_F(SoundPlayerTest, AnEndOnItsOwnSendsAboutDoneThenDoneOnceAndLeavesTheList) {
    auto instance = player.play(tone.get());
    listen(*instance);
    FakeChannel& channel = channelOf(instance);
    channel.end();
    // Both events come during the channel's end, with no player update in between.
    ASSERT_EQ(types(), (std::vector<int>{kAboutDone, kDone}));
    EXPECT_EQ(labels, (std::vector<std::string>{"about", "done"}));
    for (const Received& r : received) {
        EXPECT_EQ(r.instance, instance.get());
        EXPECT_EQ(r.phase, 2);
        EXPECT_FALSE(r.bubbles);
        EXPECT_FALSE(r.hasTarget);
    }
    EXPECT_FALSE(instance->isPlaying());
    // An ended instance stays in the list until the next update removes it, so the list can still
    // hold instances that no longer play.
    EXPECT_EQ(player.getInstances().size(), 1u);
    step(1);
    EXPECT_TRUE(player.getInstances().empty());
    step(1);
    EXPECT_EQ(received.size(), 2u);
}

TEST_F(SoundPlayerTest, AnEndDuringTheAutomaticFadeOutSendsOnlyAboutDone) {
    auto instance = player.play(tone.get(), PlayOptions().fade(0, 1000));
    listen(*instance);
    // 2500 lies inside the fade from 2000 to 3000. The done callback has already had its
    // kComplete, so the channel's end adds kAboutDone but no kDone.
    step(2500);
    channelOf(instance).end();
    EXPECT_EQ(types(), (std::vector<int>{kComplete, kAboutDone}));
}

TEST_F(SoundPlayerTest, StopSendsNothingAndTheInstanceLeavesAtTheNextUpdate) {
    auto instance = player.play(tone.get());
    listen(*instance);
    FakeChannel& channel = channelOf(instance);
    instance->stop();
    EXPECT_FALSE(instance->isPlaying());
    EXPECT_EQ(instance->getChannel(), nullptr);
    EXPECT_FALSE(channel.busy);
    EXPECT_EQ(player.getInstances().size(), 1u);
    step(1);
    EXPECT_TRUE(player.getInstances().empty());
    EXPECT_TRUE(received.empty());
}

TEST_F(SoundPlayerTest, TheListKeepsTheOrderOfPlayWhenOneLeaves) {
    auto a = player.play(loop.get(), PlayOptions().loop());
    auto b = player.play(tone.get());
    auto c = player.play(loop.get(), PlayOptions().loop());
    auto d = player.play(tone.get());
    // b leaves from the middle. Filling its gap with the last entry would give a, d, c, which the
    // checks below rule out.
    b->stop();
    step(1);
    ASSERT_EQ(player.getInstances().size(), 3u);
    EXPECT_EQ(player.getInstances()[0], a);
    EXPECT_EQ(player.getInstances()[1], c);
    EXPECT_EQ(player.getInstances()[2], d);
}

TEST_F(SoundPlayerTest, ThePlayersStopStopsEveryInstanceAndEmptiesTheList) {
    auto a = player.play(loop.get(), PlayOptions().loop());
    auto b = player.play(tone.get());
    listen(*a);
    listen(*b);
    player.stop();
    // The player's stop empties the list within the call, while an instance's own stop() leaves
    // that to the next update.
    EXPECT_TRUE(player.getInstances().empty());
    EXPECT_FALSE(a->isPlaying());
    EXPECT_FALSE(b->isPlaying());
    EXPECT_FALSE(system.channel(0).busy);
    EXPECT_FALSE(system.channel(1).busy);
    EXPECT_TRUE(received.empty());
}

TEST_F(SoundPlayerTest, ADoneCallbackMayPlayAgainOrStopThePlayerDuringTheUpdate) {
    auto first = player.play(tone.get(), PlayOptions().fade(0, 1000));
    engine::intrusive_ptr<SoundInstance> next;
    first->setDoneCallback(engine::EventCallback::fromFunction([&](engine::Event*) { next = player.play(loop.get()); }));
    auto second = player.play(tone.get(), PlayOptions().fade(0, 1000));
    second->setDoneCallback(engine::EventCallback::fromFunction([&](engine::Event*) { player.stop(); }));
    // Both fade-outs begin in this one update. The first callback adds an instance to the list
    // while the player is working through it, and the second then stops everything and empties the
    // list, the new instance included.
    step(2000);
    ASSERT_TRUE(next);
    EXPECT_TRUE(player.getInstances().empty());
    EXPECT_FALSE(first->isPlaying());
    EXPECT_FALSE(second->isPlaying());
    EXPECT_FALSE(next->isPlaying());
}

// ---- an instance whose channel or player went away ----

TEST_F(SoundPlayerTest, AChannelStoppedBehindTheInstancesBackIsNoLongerItsOwn) {
    auto instance = player.play(tone.get(), PlayOptions().setVolume(0.5f));
    FakeChannel& channel = channelOf(instance);
    system.stop();  // as the sound system's own stop does
    // The first instance was never told of the stop, and its former channel now plays another
    // sound. Its calls below must notice this and leave the channel alone, so the volume stays 0.9
    // instead of 0.1.
    auto other = player.play(loop.get(), PlayOptions().setVolume(0.9f));
    ASSERT_EQ(&channelOf(other), &channel) << "the freed channel is taken again";
    EXPECT_FALSE(instance->isPlaying());
    instance->setVolume(0.1f);
    instance->pause(0);
    instance->stop();
    EXPECT_FLOAT_EQ(channel.desc.volume, 0.9f);
    EXPECT_FALSE(channel.paused);
    EXPECT_TRUE(other->isPlaying());
    step(1);
    ASSERT_EQ(player.getInstances().size(), 1u);
    EXPECT_EQ(player.getInstances()[0], other);
}

TEST_F(SoundPlayerTest, AnInstanceOutlivingItsPlayerPlaysOnAndItsFadesActAtOnce) {
    auto owner = std::make_unique<engine::SoundPlayer>();
    auto instance = owner->play(tone.get(), PlayOptions().setVolume(0.5f));
    auto faded = owner->play(tone.get());
    listen(*faded);
    owner.reset();
    // The instance's link to its player has to be cleared when the player goes, or a later fade
    // would use a destroyed player.
    EXPECT_EQ(instance->getPlayer(), nullptr);
    EXPECT_TRUE(instance->isPlaying());
    instance->pause(300);
    // With the player gone there is no clock to time a fade, so the pause of 300 ms takes effect
    // at once and the resume goes straight back to 0.5.
    EXPECT_TRUE(channelOf(instance).paused);
    instance->resume(300);
    EXPECT_FALSE(channelOf(instance).paused);
    EXPECT_FLOAT_EQ(channelOf(instance).desc.volume, 0.5f);
    faded->fadeOut(500);
    // This stops at once just as fadeOut(0) does, but without its kDone: the length asked for
    // decides about the event, not the way the fade ran.
    EXPECT_FALSE(faded->isPlaying());
    EXPECT_TRUE(received.empty()) << "a fade-out of a length sends nothing";
}

TEST_F(SoundPlayerTest, DestroyingAnInstanceThatStillPlaysStopsItsChannel) {
    FakeChannel* channel = nullptr;
    {
        auto owner = std::make_unique<engine::SoundPlayer>();
        auto instance = owner->play(tone.get());
        channel = &channelOf(instance);
        // The player's list and the local pointer both hold the instance. Resetting the player
        // drops the first hold, the end of the block the last, and only then is the instance
        // destroyed.
        owner.reset();
    }
    EXPECT_FALSE(channel->busy);
    // Its hooks are not called any more.
    channel->end();
}

// ---- the player clock ----

TEST_F(SoundPlayerTest, ThePlayerClockFollowsTheEngineTimeAndItsFactor) {
    auto instance = player.play(tone.get(), PlayOptions().fade(400, 0));
    FakeChannel& channel = channelOf(instance);
    // The fade counts 400 ms of the player's clock. At factor 0 the 300 ms add nothing; at factor
    // 2 the next 100 count as 200, so the volume is 200 / 400 = 0.5; at factor 1 the last 200
    // complete it.
    engine::setTimeFactor(0);
    step(300);
    EXPECT_FLOAT_EQ(channel.desc.volume, 0.0f);
    engine::setTimeFactor(2);
    step(100);
    EXPECT_NEAR(channel.desc.volume, 0.5f, 1e-5);
    engine::setTimeFactor(1);
    step(200);
    EXPECT_FLOAT_EQ(channel.desc.volume, 1.0f);
}

// ---- streams ----

TEST_F(SoundPlayerTest, AStreamPlaysItsOwnSoundAndForwardsPushedData) {
    auto instance = player.playStream(PlayOptions().setVolume(0.7f));
    ASSERT_TRUE(instance->isPlaying());
    ASSERT_EQ(system.streamNames, std::vector<std::string>{"web stream"});
    EXPECT_EQ(system.streamInstances[0], instance.get());
    const FakeChannel& channel = channelOf(instance);
    EXPECT_EQ(channel.desc.name, "web stream");
    EXPECT_EQ(instance->getResource(), nullptr);
    // A stream has neither a resource nor a length, so there is no end to place a fade-out before,
    // and 5000 ms later it still plays.
    EXPECT_EQ(instance->getDuration(), 0);
    std::vector<uint8_t> block(4096, 1);
    instance->pushStreamData(block, 0x8010, 2, 44100);
    // The bytes go through the instance to the sound its channel plays, and all 4096 must arrive.
    EXPECT_EQ(static_cast<sound_test::FakeSound*>(channel.desc.sound)->pushedBytes, 4096u);
    step(5000);
    EXPECT_TRUE(instance->isPlaying()) << "a stream never ends by itself";
    instance->stop();
    EXPECT_FALSE(instance->isPlaying());
}

TEST_F(SoundPlayerTest, AStreamWithoutADeviceTakesNoChannel) {
    system.hasDevice = false;
    engine::intrusive_ptr<SoundInstance> instance;
    {
        StdoutCapture quiet;
        instance = player.playStream();
    }
    // An instance comes back even without a device, so callers can use it without a null check; it
    // just does not play.
    EXPECT_FALSE(instance->isPlaying());
    EXPECT_FALSE(system.channel(0).busy);
    std::vector<uint8_t> block(16, 0);
    // With no channel taken, the pushed data has nowhere to go, and the call must simply return.
    instance->pushStreamData(block, 0x8010, 2, 44100);
    step(1);
    EXPECT_TRUE(player.getInstances().empty());
}

TEST_F(SoundPlayerTest, AnEmptyInstanceIsInert) {
    // Built directly, it has no player, channel or resource, so the getters give plain defaults: 1
    // for volume and pitch, 0 for the times.
    engine::intrusive_ptr<SoundInstance> empty(new SoundInstance());
    EXPECT_FALSE(empty->isPlaying());
    EXPECT_FLOAT_EQ(empty->getVolume(), 1.0f);
    EXPECT_FLOAT_EQ(empty->getPitch(), 1.0f);
    EXPECT_EQ(empty->getDuration(), 0);
    EXPECT_EQ(empty->getPosition(), 0);
    // Each of these calls would act on a playing instance, and fadeOut(0) would even send an
    // event. Here they must return without touching a channel, a player or a callback.
    empty->fadeOut(0);
    empty->resume(100);
    empty->update();
    std::vector<uint8_t> block(16, 0);
    empty->pushStreamData(block, 0x8010, 2, 44100);
    EXPECT_FALSE(empty->isPlaying());
}

}  // namespace
