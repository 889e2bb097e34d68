// Sounds made from bundle items: one shared resource per item in a
// collection, the bundle's length before the bytes arrive, the sound made at
// the first play (streamed when asked for) and let go once no one holds it,
// what a later collection finds, and the items that are not sounds.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "bundle/res_async_loader.h"
#include "bundle/res_collector.h"
#include "bundle/run_state.h"
#include "bundle/vek_res_sound.h"
#include "engine/res/resources.h"
#include "engine/sound/sound_player.h"
#include "loader_environment.h"
#include "tests/engine/sound/fake_sound_system.h"
#include "tests/support/stdout_capture.h"

using namespace loader_test;

namespace {

// Chosen to differ from the 9 bytes of "ogg bytes". The fake system's sounds last one ms per byte,
// so 1234 can only have come from the bundle and 9 only from a made sound.
constexpr uint32_t kBundleDuration = 1234;

// Each test starts with three installed items and an empty collection, and nothing delivered. From
// there obtain() asks for a resource, loadAllItems() brings the bytes, and getSound() or a play
// turns them into a sound. getItem() shows the state: it is set while the sound has yet to be made
// and null once it exists.
class BundleSoundTest : public LocalSuite {
protected:
    void SetUp() override {
        LocalSuite::SetUp();
        // "click.ogg" a sound, "font.ogg" a font item under a sound's name,
        // "bare.ogg" an item without a kind of its own.
        bundle.items.push_back(TestItem{.name = "sfx/click.ogg", .nameHash = 0x51, .content = "ogg bytes",
                                        .kind = bundle::kResKindSound, .duration = kBundleDuration});
        bundle.items.push_back(TestItem{.name = "font.ogg", .nameHash = 0x52, .content = "font", .kind = bundle::kResKindFont});
        bundle.items.push_back(
            TestItem{.name = "bare.ogg", .nameHash = 0x53, .content = "bare", .block = 2, .kind = bundle::kResKindNone});
        bundle.writeFiles(tree.bundles, kBundleName, kBundleKey);
        installBundle(bundle);
        collection = new engine::Resources();
    }
    void TearDown() override {
        // Members outlive TearDown, so the collection is dropped by hand to let its resources go
        // before the base class cleans up.
        collection = nullptr;
        LocalSuite::TearDown();
    }

    engine::intrusive_ptr<engine::ResSound> obtain(const std::string& name, bool streaming = false) {
        return bundle::VekResSound::obtain(*collection, name, streaming);
    }
    // The result is a bare pointer that holds nothing, so the caller must keep the resource alive
    // some other way. It is null for a resource of another class.
    static bundle::VekResSound* asBundleSound(const engine::intrusive_ptr<engine::ResSound>& resource) {
        return dynamic_cast<bundle::VekResSound*>(resource.get());
    }
    // Takes the full item name, such as "sfx/click.ogg", where obtain() takes it without the final
    // "ogg".
    static std::shared_ptr<bundle::CompiledResInfoItem> item(const std::string& lookupName) {
        return bundle::ResCollector::instance().findBinary(lookupName);
    }

    TestBundle bundle;
    sound_test::FakeSoundSystem system;
    engine::intrusive_ptr<engine::Resources> collection;
};

TEST_F(BundleSoundTest, OneResourcePerItemNamedAfterItsCacheFile) {
    auto first = obtain("sfx/click.", true);
    auto second = obtain("sfx/click.", false);
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(first->getName(), bundle::ResCollector::instance().getCacheFileName(*item("sfx/click.ogg")));
    // The resource is filed under the cache file name rather than the name the script used, so a
    // lookup by that name must give the same object.
    EXPECT_EQ(collection->get(first->getName(), engine::Silent), first.get());
    // The first call's flag reaches the resource on delivery; the second
    // call's is not used.
    ASSERT_TRUE(loadAllItems());
    EXPECT_TRUE(first->isStreaming());
}

// "ogg" is appended as it is: "sfx/click." becomes "sfx/click.ogg", while "sfx/click" becomes
// "sfx/clickogg", which no item has.
TEST_F(BundleSoundTest, TheKeyIsTheNameFollowedByOggWithoutADot) {
    EXPECT_NE(obtain("sfx/click.").get(), nullptr);
    // The capture has to start before the call, because the error is expected both in the log and
    // as an exception.
    test_support::StdoutCapture log;
    try {
        obtain("sfx/click");
        FAIL() << "a name without its final dot found the item";
    } catch (const std::logic_error& e) {
        // A missing item is a logic_error, unlike the refusals of existing items further down,
        // which are runtime_errors.
        EXPECT_STREQ(e.what(), "resource 'sfx/clickogg' not found");
    }
    EXPECT_TRUE(log.contains("resource 'sfx/clickogg' not found")) << log.text();
}

TEST_F(BundleSoundTest, BeforeDeliveryTheLengthIsKnownAndPlayingFails) {
    auto resource = obtain("sfx/click.");
    bundle::VekResSound* sound = asBundleSound(resource);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->getDuration(), int32_t(kBundleDuration));
    // Asking for the sound too early gives null, while playing it throws.
    EXPECT_EQ(sound->getSound(), nullptr);
    engine::SoundPlayer player;
    try {
        player.play(resource.get());
        FAIL() << "a sound without bytes played";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "no sound resource 'sfx/click.ogg': its file has not arrived yet");
    }
    // The failed play must not leave a half-started instance in the player.
    EXPECT_TRUE(player.getInstances().empty());
}

TEST_F(BundleSoundTest, TheSoundIsMadeOnceFromTheDeliveredBytesAndReleasesTheItem) {
    auto resource = obtain("sfx/click.");
    bundle::VekResSound* sound = asBundleSound(resource);
    ASSERT_TRUE(loadAllItems());
    ASSERT_NE(sound->getSound(), nullptr);
    // getSound() has been called three times by now, yet the count below stays at 1, since later
    // calls return the sound already made.
    EXPECT_EQ(sound->getSound(), sound->getSound());
    EXPECT_EQ(system.soundsMade, 1);
    // The fake system's sound lasts as many ms as it got bytes.
    EXPECT_EQ(sound->getSound()->getDuration(), int(std::string("ogg bytes").size()));
    EXPECT_EQ(sound->getItem(), nullptr);
    EXPECT_EQ(sound->getLoadCounter(), 1);
    EXPECT_EQ(sound->getPath(), sound->getName());
    // The resource has let go of its item, so the record is reached through the collector. It
    // still has the bytes, which is what allows the sound to be made again later.
    auto* record = dynamic_cast<bundle::CachedFileInfoSound*>(item("sfx/click.ogg")->info.get());
    ASSERT_NE(record, nullptr);
    const auto bytes = record->sharedData();
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "ogg bytes");
    // The resource goes on reporting the bundle's 1234 and does not switch to the 9 ms of the
    // sound it made.
    EXPECT_EQ(sound->getDuration(), int32_t(kBundleDuration));
}

// The bytes stay with the item's record and not with the collection, so a resource made in a new
// collection needs no second delivery.
TEST_F(BundleSoundTest, AnItemDeliveredBeforeGivesAReadySoundAtOnce) {
    obtain("sfx/click.");
    ASSERT_TRUE(loadAllItems());
    // A later script world's collection.
    collection = new engine::Resources();
    auto again = obtain("sfx/click.");
    EXPECT_NE(asBundleSound(again)->getSound(), nullptr);
    EXPECT_EQ(asBundleSound(again)->getItem(), nullptr);
    EXPECT_EQ(asBundleSound(again)->getDuration(), int32_t(kBundleDuration));
}

TEST_F(BundleSoundTest, WithoutASoundSystemTheItemIsKeptForALaterTry) {
    system.hasDevice = false;
    auto resource = obtain("sfx/click.");
    ASSERT_TRUE(loadAllItems());
    bundle::VekResSound* sound = asBundleSound(resource);
    EXPECT_EQ(sound->getSound(), nullptr);
    // A failed attempt must keep the item. Without it the try after the device appears would have
    // no bytes to work from.
    EXPECT_NE(sound->getItem(), nullptr);
    system.hasDevice = true;
    EXPECT_NE(sound->getSound(), nullptr);
    EXPECT_EQ(sound->getItem(), nullptr);
}

TEST_F(BundleSoundTest, ACompletionRunAtOnceAfterAWarningDecodesAtTheFirstPlay) {
    // Both warning settings must be in place before obtain(), as they make the completion run at
    // once, with no bytes behind it.
    vek::RunState::instance().setWarning(vek::WT_INTERNET, "");
    vek::RunState::instance().setWarningShown(true);
    auto resource = obtain("sfx/click.");
    bundle::VekResSound* sound = asBundleSound(resource);
    EXPECT_EQ(sound->getLoadCounter(), 1);  // the completion ran inside obtain
    EXPECT_EQ(sound->getSound(), nullptr);
    // The bytes reach the record later.
    std::vector<uint8_t> bytes{'o', 'g', 'g'};
    // Fills the record directly, without another completion. The play below works only because the
    // resource kept its item and looks at the record again.
    item("sfx/click.ogg")->info->takeData(bytes);
    engine::SoundPlayer player;
    EXPECT_NE(player.play(resource.get()).get(), nullptr);
    EXPECT_EQ(sound->getItem(), nullptr);
}

TEST_F(BundleSoundTest, AnItemWithoutARecordBecomesASoundOfUnknownLength) {
    // The writer gives kind 0 no record.
    auto resource = obtain("bare.");
    // -1 stands for an unknown length, as there is no record to read one from.
    EXPECT_EQ(asBundleSound(resource)->getDuration(), -1);
    // The item itself is changed: written as kResKindNone, after the call it is a sound with a
    // sound record.
    EXPECT_EQ(item("bare.ogg")->kind, bundle::kResKindSound);
    EXPECT_NE(dynamic_cast<bundle::CachedFileInfoSound*>(item("bare.ogg")->info.get()), nullptr);
}

TEST_F(BundleSoundTest, WhatIsNotASoundIsRefused) {
    struct Case {
        const char* what;
        std::function<void()> prepare;
        const char* name;
        std::string text;
    } cases[] = {
        {"an item of another kind", [] {}, "font.", "resource 'font.ogg' is a bitmap font, not a sound"},
        {"another resource under the item's key",
         [this] {
             // A plain ResSound is a sound to the engine but not a VekResSound, so finding it
             // under the item's key must be refused and not handed back.
             engine::intrusive_ptr<engine::ResSound> plain(new engine::ResSound());
             plain->setName(bundle::ResCollector::instance().getCacheFileName(*item("sfx/click.ogg")));
             collection->add(plain.get(), false);
         },
         "sfx/click.",
         "resource '" + bundle::ResCollector::instance().getCacheFileName(*item("sfx/click.ogg")) +
             "' of the collection is not a sound"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Runs before the first count, so a resource added by the case itself is in both counts
        // and only one added by obtain() would show.
        c.prepare();
        std::vector<engine::spResource> before;
        collection->collect(before);
        try {
            obtain(c.name);
            // ADD_FAILURE lets the remaining checks and cases run, where FAIL would leave the
            // test.
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(e.what(), c.text);
        }
        std::vector<engine::spResource> after;
        collection->collect(after);
        EXPECT_EQ(after.size(), before.size());
    }
    EXPECT_TRUE(item("font.ogg")->onLoaded.empty());  // nothing was requested
}

TEST_F(BundleSoundTest, NothingIsMadeAtDeliveryAndAStreamedSoundIsMadeStreamed) {
    struct Case {
        bool streaming;
        int whole;
        int streamed;
    } cases[] = {{false, 1, 0}, {true, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.streaming ? "streaming" : "decoded whole");
        // A new collection is needed for each case. The old one would hand back its existing
        // resource, and a second call's streaming flag is not used.
        collection = new engine::Resources();
        // Counters and names are cleared so that each pass sees just its own sound, for example 0
        // whole and 1 streamed in the second.
        system.soundsMade = system.streamedSoundsMade = 0;
        system.madeNames.clear();
        auto resource = obtain("sfx/click.", c.streaming);
        ASSERT_TRUE(loadAllItems());
        // Delivered, never played: no samples are made.
        EXPECT_EQ(system.soundsMade + system.streamedSoundsMade, 0);
        EXPECT_NE(asBundleSound(resource)->getItem(), nullptr);
        engine::SoundPlayer player;
        EXPECT_NE(player.play(resource.get()).get(), nullptr);
        EXPECT_EQ(system.soundsMade, c.whole);
        EXPECT_EQ(system.streamedSoundsMade, c.streamed);
        // Its decode's lines will name it as the script asked for it.
        EXPECT_EQ(system.madeNames, std::vector<std::string>{" (sound 'sfx/click.ogg')"});
    }
}

TEST_F(BundleSoundTest, TheSamplesOfASoundNoOneHoldsGoAndComeBackAtTheNextPlay) {
    auto resource = obtain("sfx/click.");
    // This bare pointer stays valid through the test because the collection keeps the resource,
    // even when nobody else does.
    bundle::VekResSound* sound = asBundleSound(resource);
    ASSERT_TRUE(loadAllItems());
    engine::SoundPlayer player;
    engine::intrusive_ptr<engine::SoundInstance> playing = player.play(resource.get());
    ASSERT_NE(sound->getSound(), nullptr);
    resource = nullptr;
    // A playing instance holds the resource; then a script's value alone.
    bundle::releaseUnheldSounds(*collection);
    EXPECT_EQ(system.soundsMade, 1);
    // The checks ask for the item and not the sound, since getSound() would make released samples
    // again and hide the release. Null means the samples are still there.
    EXPECT_EQ(sound->getItem(), nullptr) << "let go while an instance held it";
    playing->stop();
    // The stopped instance has to leave the player too, or it would go on holding the resource
    // after `playing` is cleared.
    player.update();
    // Taken before the instance is dropped, so the script's hold is the only one left at the next
    // release.
    engine::intrusive_ptr<engine::ResSound> held(sound);
    playing = nullptr;
    bundle::releaseUnheldSounds(*collection);
    EXPECT_EQ(sound->getItem(), nullptr) << "let go while a script held it";
    held = nullptr;
    bundle::releaseUnheldSounds(*collection);
    EXPECT_NE(sound->getItem(), nullptr) << "kept with no one holding it";
    // The next play makes it again from the bytes the record kept.
    EXPECT_NE(player.play(sound).get(), nullptr);
    EXPECT_EQ(system.soundsMade, 2);
}

TEST_F(BundleSoundTest, ReleasingTheBundleFreesAWaitingSoundAndItsItem) {
    // A weak pointer, so that watching the item does not keep it alive.
    std::weak_ptr<bundle::CompiledResInfoItem> watched = item("sfx/click.ogg");
    obtain("sfx/click.");
    collection = nullptr;
    // The waiting completion is all that holds the resource now.
    bundle::ResCollector::instance().release();
    EXPECT_TRUE(watched.expired());
}

}  // namespace
