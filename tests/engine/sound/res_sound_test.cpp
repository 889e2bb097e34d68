// The "sound" element of resource descriptions and the sound a resource
// makes of its file, with the real sound system on SDL's disk driver.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "engine/fs/file.h"
#include "engine/res/resources.h"
#include "engine/sound/res_sound.h"
#include "engine/sound/sound_player.h"
#include "engine/sound/sound_sdl.h"
#include "engine/sound/sound_system_sdl.h"
#include "engine/sound/stream_sound_sdl.h"
#include "tests/support/sound/sound_test_support.h"

namespace {

using engine::ResSound;
using engine::Resources;
using namespace sound_test;

// The registry is shared by the whole process, so the test first unregisters the type, to start
// from a known state whatever ran before, and leaves it unregistered.
TEST(SoundResourceType, RegistersAndUnregistersTheSoundElement) {
    engine::unregisterSoundResourceType();
    EXPECT_FALSE(Resources::hasResourceType("sound"));
    engine::registerSoundResourceType();
    EXPECT_TRUE(Resources::hasResourceType("sound"));
    engine::registerSoundResourceType();  // a second registration changes nothing
    EXPECT_TRUE(Resources::hasResourceType("sound"));
    engine::unregisterSoundResourceType();
    EXPECT_FALSE(Resources::hasResourceType("sound"));
}

// An unknown element doesn't reach the resource list; the message on standard output is the only
// trace of it, so the capture has to start before the load.
TEST(SoundResourceType, AnUnregisteredSoundElementIsAnUnknownResource) {
    TempDir dir;
    engine::file::STDFileSystem files(true);
    files.setPath(dir.path("").c_str());
    engine::file::mount(&files);
    writeFile(dir.path("res.xml"), {'<', 'r', '>', '<', 's', 'o', 'u', 'n', 'd', ' ', 'f', 'i', 'l', 'e', '=', '"',
                                    'a', '.', 'o', 'g', 'g', '"', '/', '>', '<', '/', 'r', '>'});
    engine::unregisterSoundResourceType();
    engine::intrusive_ptr<Resources> resources(new Resources());
    StdoutCapture capture;
    resources->loadFromXml("res.xml");
    EXPECT_NE(capture.text().find("unknown resource. type: 'sound'"), std::string::npos) << capture.text();
    EXPECT_TRUE(resources->getResourceList().empty());
    // The file system is a local object, so it is unmounted before it goes out of scope.
    engine::file::unmount(&files);
}

// A description in a temporary folder mounted on the root file system, read
// with the "sound" type registered.
class SoundDescription : public ::testing::Test {
protected:
    void SetUp() override {
        files.setPath(dir.path("").c_str());
        engine::file::mount(&files);
        engine::registerSoundResourceType();
    }
    // The mount refers to the member files, so it has to go before the fixture is destroyed.
    void TearDown() override {
        engine::unregisterSoundResourceType();
        engine::file::unmount(&files);
    }
    // Overwrites res.xml on each call, so one test can load several descriptions in turn. Tests
    // hold the returned pointer for as long as they use the raw pointers that getT gives them.
    engine::intrusive_ptr<Resources> load(const std::string& xml) {
        writeFile(dir.path("res.xml"), std::vector<uint8_t>(xml.begin(), xml.end()));
        engine::intrusive_ptr<Resources> resources(new Resources());
        StdoutCapture quiet;
        EXPECT_TRUE(resources->loadFromXml("res.xml"));
        return resources;
    }

    // Declared before files, so the folder outlives the file system that reads from it.
    TempDir dir;
    engine::file::STDFileSystem files{true};
};

// A set path applies to the sounds after it: '../Theme.ogg' under sounds/extra becomes
// sounds/Theme.ogg, while Click.ogg, which comes before it, keeps its bare path. Without an id,
// the name is the file's name in lower case without folder or extension, so 'x\Drum.ogg' is found
// as "drum".
TEST_F(SoundDescription, NamesPathsAndTheStreamingFlagComeFromTheElement) {
    auto resources = load(
        "<resources>"
        "<sound file='Click.ogg'/>"
        "<set path='sounds/extra'/>"
        "<sound id='Music' file='../Theme.ogg' streaming='yes'/>"
        "<sound file='x\\Drum.ogg'/>"
        "</resources>");
    // The set element makes no resource of its own, so four elements give three entries.
    ASSERT_EQ(resources->getResourceList().size(), 3u);

    auto* click = resources->getT<ResSound>("click");
    ASSERT_NE(click, nullptr);
    EXPECT_EQ(click->getPath(), "Click.ogg");
    EXPECT_FALSE(click->isStreaming());
    EXPECT_EQ(click->getParent(), resources.get());
    EXPECT_EQ(std::string(click->getElement().name()), "sound");

    // The id 'Music' is stored in lower case and found in any case, while the path keeps the case
    // it was written in.
    auto* music = resources->getT<ResSound>("MUSIC");
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->getName(), "music");
    EXPECT_EQ(music->getPath(), "sounds/Theme.ogg");
    EXPECT_TRUE(music->isStreaming());

    auto* drum = resources->getT<ResSound>("drum");
    ASSERT_NE(drum, nullptr);
    EXPECT_EQ(drum->getPath(), "sounds/extra/x/Drum.ogg");
}

// The accepted values count in either case, as 'T' and 'Yes' show. A missing, empty or
// unrecognised value reads as false, and 'on' is one of the unrecognised.
TEST_F(SoundDescription, TheStreamingAttributeReadsAsABoolean) {
    const struct {
        const char* attribute;
        bool streaming;
    } cases[] = {{"", false},         {"streaming='1'", true},   {"streaming='true'", true},
                 {"streaming='T'", true}, {"streaming='Yes'", true}, {"streaming='y'", true},
                 {"streaming='0'", false}, {"streaming='false'", false}, {"streaming='no'", false},
                 {"streaming=''", false},  {"streaming='on'", false}};
    for (const auto& c : cases) {
        auto resources = load(std::string("<r><sound id='s' file='a.ogg' ") + c.attribute + "/></r>");
        auto* sound = resources->getT<ResSound>("s");
        ASSERT_NE(sound, nullptr) << c.attribute;
        EXPECT_EQ(sound->isStreaming(), c.streaming) << c.attribute;
    }
}

// The backslash becomes a slash, "b/.." cancels out and the double slash shrinks to one, which
// turns a\b/../c//d.ogg into a/c/d.ogg. A name set before init survives it.
TEST(ResSound, InitStoresTheNormalisedPathAndLeavesTheName) {
    engine::intrusive_ptr<ResSound> sound(new ResSound());
    sound->setName("keep");
    EXPECT_TRUE(sound->init("a\\b/../c//d.ogg", true));
    EXPECT_EQ(sound->getPath(), "a/c/d.ogg");
    EXPECT_TRUE(sound->isStreaming());
    EXPECT_EQ(sound->getName(), "keep");
}

TEST(ResSound, WithoutASoundSystemThereIsNoSoundAndPlayRefuses) {
    // Holds only if each earlier test that installed a system has cleared the pointer again, as
    // SoundOnDevice does in its TearDown.
    ASSERT_EQ(engine::SoundSystem::instance, nullptr);
    engine::intrusive_ptr<ResSound> sound(new ResSound());
    sound->init("missing.ogg", false);
    EXPECT_EQ(sound->getSound(), nullptr);
    engine::SoundPlayer player;
    EXPECT_THROW(player.play(sound.get()), std::runtime_error);
    // The refused play must not leave a half-made instance in the player's list.
    EXPECT_TRUE(player.getInstances().empty());
}

// The real SDL system on the disk driver, installed as the process's system.
class SoundOnDevice : public SoundDescription {
protected:
    // The order matters: the folder exists before the disk audio names its output file in it, the
    // disk audio is set up before the system opens its device, and the system is installed for the
    // process only once it is available.
    void SetUp() override {
        ASSERT_TRUE(haveTool("sox") && haveTool("oggenc")) << "the sound tests need sox and oggenc";
        SoundDescription::SetUp();
        audio = std::make_unique<DiskAudio>(dir.path("out.raw"));
        ASSERT_TRUE(audio->ok());
        StdoutCapture quiet;
        system.init(16, 0);
        ASSERT_TRUE(system.isAvailable());
        engine::SoundSystem::instance = &system;
    }
    // The process-wide pointer is cleared first, so nothing can reach the system once it is
    // released. A test may already have released the system to read its output, in which case
    // release runs a second time here.
    void TearDown() override {
        engine::SoundSystem::instance = nullptr;
        system.release();
        SoundDescription::TearDown();
    }

    std::unique_ptr<DiskAudio> audio;
    // Declared after audio, and so destroyed before it.
    engine::SoundSystemSDL system;
};

TEST_F(SoundOnDevice, TheFirstGetSoundDecodesTheFileOnceAndKeepsIt) {
    ASSERT_FALSE(makeSineOgg(dir, "beep.ogg", 44100, 2, 0.4, 440).empty());
    auto resources = load("<r><sound file='beep.ogg'/></r>");
    auto* beep = resources->getT<ResSound>("beep");
    ASSERT_NE(beep, nullptr);
    engine::Sound* sound = beep->getSound();
    ASSERT_NE(sound, nullptr);
    // The same pointer on a second call shows that the resource keeps its sound instead of
    // decoding the file again.
    EXPECT_EQ(beep->getSound(), sound);
    auto* decoded = dynamic_cast<engine::SoundSDL*>(sound);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->getOwner(), beep);
    // getSound returns while the decode may still be running, so the samples are looked at only
    // after this wait.
    ASSERT_TRUE(waitDecoded(decoded));
    EXPECT_FALSE(decoded->getData().empty());
    EXPECT_NEAR(sound->getDuration(), referenceDurationMs(dir.path("beep.ogg")), 1);
    // Loading and unloading leave the decoded sound alone.
    beep->unload();
    beep->load();
    EXPECT_EQ(beep->getSound(), sound);
}

// getSound itself only logs the failure and returns null; it is the player that turns the null
// into an exception, which names the resource's path.
TEST_F(SoundOnDevice, AnUnreadableFileIsLoggedAndGivesNoSound) {
    auto resources = load("<r><sound file='nothing.ogg'/></r>");
    auto* nothing = resources->getT<ResSound>("nothing");
    ASSERT_NE(nothing, nullptr);
    StdoutCapture capture;
    EXPECT_EQ(nothing->getSound(), nullptr);
    EXPECT_NE(capture.text().find("can't read file: nothing.ogg to buffer"), std::string::npos) << capture.text();
    engine::SoundPlayer player;
    // Caught by hand instead of with EXPECT_THROW because the message is checked too.
    try {
        player.play(nothing);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "no sound resource 'nothing.ogg'");
    }
}

// No radio.ogg is written and no data is pushed, so the stream has nothing to play. Its duration
// stays 0, which must not be taken for a play that has already reached its end.
TEST_F(SoundOnDevice, AStreamingResourcePlaysSilentlyUntilStopped) {
    auto resources = load("<r><sound id='radio' file='radio.ogg' streaming='1'/></r>");
    auto* radio = resources->getT<ResSound>("radio");
    ASSERT_NE(radio, nullptr);
    engine::Sound* sound = radio->getSound();
    ASSERT_NE(dynamic_cast<engine::StreamSoundSDL*>(sound), nullptr);
    // A stream sound is also a SoundSDL, so it reports its owner in the same way as a decoded one.
    EXPECT_EQ(dynamic_cast<engine::SoundSDL*>(sound)->getOwner(), radio);
    EXPECT_EQ(sound->getDuration(), 0);

    engine::SoundPlayer player;
    auto instance = player.play(radio);
    ASSERT_TRUE(instance->isPlaying());
    EXPECT_EQ(instance->getDuration(), 0);
    // Keeps both updates running for at least 100 ms, so that a play wrongly seen as ended has the
    // chance to be dropped before the check.
    for (int i = 0; i < 50; ++i) {
        system.update();
        player.update();
        SDL_Delay(2);
    }
    EXPECT_TRUE(instance->isPlaying());
    instance->stop();
    // The list is checked after an update, which gives the player its turn to drop the stopped
    // instance.
    player.update();
    EXPECT_TRUE(player.getInstances().empty());
    EXPECT_EQ(system.countBusyChannels(), 0);
    // Closes the device, so the file is read only after the last buffer has been written.
    system.release();
    const std::vector<int16_t> output = toSamples(readFile(dir.path("out.raw")));
    // firstSoundingBuffer returns the output's size when no buffer of 2,048 samples holds any
    // sound.
    EXPECT_EQ(firstSoundingBuffer(output, 2048), output.size()) << "all silent";
}

}  // namespace
