// The end of a sound is noticed on the audio thread and delivered to the
// play's hooks on the main thread, by the system's update.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <thread>

#include "mixing_fixture.h"

namespace {

using namespace sound_test;
using Notices = MixingTest;

// In about real time, so that the ends lie far apart even on a busy machine.
class RealTimeNotices : public MixingTest {
protected:
    RealTimeNotices() { diskDelayMs = 23; }
};

TEST_F(RealTimeNotices, ArriveOnTheMainThreadOnceEachAndInTheOrderTheSoundsEnd) {
    auto shortest = sine(0.1, 440);
    auto middle = sine(0.4, 550);
    auto longest = sine(0.8, 660);
    ASSERT_TRUE(shortest && middle && longest);
    // The longest on the first channel, so that pool order and end order differ.
    playTogether({{0, describe(longest.get(), "longest", 0.3f)},
                  {1, describe(middle.get(), "middle", 0.3f)},
                  {2, describe(shortest.get(), "shortest", 0.3f)}});
    ASSERT_TRUE(waitFinished("longest"));
    for (int i = 0; i < 20; ++i) {
        system.update();
        SDL_Delay(1);
    }
    EXPECT_EQ(hooks.calls, (std::vector<std::string>{"about:shortest", "finished:shortest", "about:middle",
                                                     "finished:middle", "about:longest", "finished:longest"}));
    for (const std::thread::id& thread : hooks.threads)
        EXPECT_EQ(thread, std::this_thread::get_id());
    EXPECT_EQ(system.countBusyChannels(), 0);
}

TEST_F(Notices, AChannelIsFreeOnlyOnceItsNoticeIsDelivered) {
    auto tone = sine(0.05, 440);
    ASSERT_TRUE(tone);
    playTogether({{0, describe(tone.get(), "tone")}});
    // Without update() the end is seen but not delivered.
    for (int i = 0; i < 20000 && !channel(0)->isFinished(); ++i)
        SDL_Delay(1);
    ASSERT_TRUE(channel(0)->isFinished());
    EXPECT_FALSE(channel(0)->isFree());
    EXPECT_NE(system.getFreeChannel(), channel(0));
    EXPECT_TRUE(hooks.calls.empty());
    system.update();
    EXPECT_EQ(hooks.calls, (std::vector<std::string>{"about:tone", "finished:tone"}));
    EXPECT_TRUE(channel(0)->isFree());
    EXPECT_EQ(channel(0)->getSound(), nullptr);
}

TEST_F(Notices, StopDropsAPendingNotice) {
    auto tone = sine(0.05, 440);
    ASSERT_TRUE(tone);
    playTogether({{0, describe(tone.get(), "tone")}});
    for (int i = 0; i < 20000 && !channel(0)->isFinished(); ++i)
        SDL_Delay(1);
    ASSERT_TRUE(channel(0)->isFinished());
    channel(0)->stop();
    system.update();
    EXPECT_TRUE(hooks.calls.empty());
    EXPECT_TRUE(channel(0)->isFree());
}

TEST_F(Notices, ANewPlayIsNotEndedByTheNoticeOfTheOldOne) {
    auto blip = sine(0.05, 440);
    auto tone = sine(1.0, 440);
    ASSERT_TRUE(blip && tone);
    playTogether({{0, describe(blip.get(), "blip")}});
    for (int i = 0; i < 20000 && !channel(0)->isFinished(); ++i)
        SDL_Delay(1);
    // Played again before the notice was delivered.
    playTogether({{0, describe(tone.get(), "tone", 1.0f, true)}});
    system.update();
    EXPECT_TRUE(hooks.calls.empty());
    EXPECT_FALSE(channel(0)->isFree());
}

struct Reentry {
    engine::SoundSystemSDL* system = nullptr;
    engine::Sound* next = nullptr;
    bool stopFirst = false;
    std::shared_ptr<engine::Channel> nextChannel;
    int calls = 0;
};

// A finished hook that starts another sound, after stopping its own channel
// (whose lock is held, and taken again) when asked to.
void playAnother(void* context, engine::Channel* channel, const engine::ChannelPlayDesc& desc) {
    auto* reentry = static_cast<Reentry*>(context);
    ++reentry->calls;
    if (reentry->stopFirst)
        channel->stop();
    reentry->nextChannel = reentry->system->getFreeChannel();
    engine::ChannelPlayDesc next;
    next.sound = reentry->next;
    next.name = "next";
    next.looped = true;
    reentry->nextChannel->play(next);
}

TEST_F(Notices, ASoundStartedFromAHookPlaysOnAfterTheDelivery) {
    auto blip = sine(0.05, 440);
    auto tone = sine(0.5, 440);
    ASSERT_TRUE(blip && tone);
    for (const bool stopFirst : {false, true}) {
        Reentry reentry{&system, tone.get(), stopFirst, nullptr, 0};
        engine::ChannelPlayDesc desc = describe(blip.get(), "blip");
        desc.finishedHook = &playAnother;
        desc.aboutEndHook = nullptr;
        desc.hookContext = &reentry;
        playTogether({{0, desc}});
        ASSERT_TRUE(pumpUntil(system, [&] { return reentry.calls > 0; }));
        ASSERT_NE(reentry.nextChannel, nullptr);
        if (stopFirst) {
            // Stopped in its hook, the channel was free again and took the new play.
            EXPECT_EQ(reentry.nextChannel, channel(0));
        } else {
            EXPECT_EQ(reentry.nextChannel, channel(1)) << "the ending channel is not free during its hooks";
            EXPECT_TRUE(channel(0)->isFree());
        }
        EXPECT_FALSE(std::static_pointer_cast<engine::ChannelSDL>(reentry.nextChannel)->isFree()) << "stop first: " << stopFirst;
        EXPECT_EQ(reentry.nextChannel->getSound(), tone.get());
        for (int i = 0; i < 10; ++i)
            system.update();
        EXPECT_EQ(reentry.calls, 1);
        system.stop();
    }
}

TEST_F(Notices, DestroyingAPlayingSoundFreesItsChannelFirst) {
    auto tone = sine(1.0, 440);
    ASSERT_TRUE(tone);
    playTogether({{0, describe(tone.get(), "tone", 1.0f, true)}, {1, describe(tone.get(), "again", 1.0f, true)}});
    SDL_Delay(20);
    // The callback goes on running; it must never touch the freed samples.
    tone.reset();
    EXPECT_TRUE(channel(0)->isFree());
    EXPECT_TRUE(channel(1)->isFree());
    SDL_Delay(50);
    system.update();
    EXPECT_TRUE(hooks.calls.empty());
}

TEST_F(Notices, SystemStopFreesEveryChannelWithoutHooks) {
    auto tone = sine(0.3, 440);
    ASSERT_TRUE(tone);
    playTogether({{0, describe(tone.get(), "a", 0.2f, true)}, {7, describe(tone.get(), "b", 0.2f)}});
    EXPECT_EQ(system.countBusyChannels(), 2);
    system.stop();
    EXPECT_EQ(system.countBusyChannels(), 0);
    SDL_Delay(50);
    system.update();
    EXPECT_TRUE(hooks.calls.empty());
}

}  // namespace
