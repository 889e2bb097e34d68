// SDL's audio subsystem started on its own thread: a back end with an
// output device stays; one that lists no device and cannot open its default
// output is replaced by the silent output before the sound system opens its
// device, which then opens at once; a back end that does not exist falls to
// the silent output too.
#include "engine/sound/audio_start.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "engine/sound/sound_system_sdl.h"
#include "tests/support/sound/sound_test_support.h"

namespace {

using namespace sound_test;

// The environment of one case, put back afterwards; the subsystem is
// stopped before and after.
class AudioEnvironment {
public:
    AudioEnvironment(const char* driver, const std::string& alsaConfig) {
        stopAudio();
        setenv("SDL_AUDIODRIVER", driver, 1);
        if (!alsaConfig.empty())
            setenv("ALSA_CONFIG_PATH", alsaConfig.c_str(), 1);
    }
    ~AudioEnvironment() {
        stopAudio();
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("ALSA_CONFIG_PATH");
    }

private:
    static void stopAudio() {
        while (SDL_WasInit(SDL_INIT_AUDIO) & SDL_INIT_AUDIO)
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        SDL_AudioQuit();
    }
};

std::string currentDriver() {
    const char* driver = SDL_GetCurrentAudioDriver();
    return driver ? driver : "";
}

TEST(AudioStart, ABackEndWithAnOutputDeviceIsKept) {
    TempDir dir;
    setenv("SDL_DISK_FILE", dir.path("out.raw").c_str(), 1);
    AudioEnvironment environment("disk", "");
    engine::AudioStart start;
    StdoutCapture capture;
    start.begin();
    EXPECT_EQ(start.finish(), "");
    EXPECT_EQ(currentDriver(), "disk");
    EXPECT_EQ(capture.text().find("no audio device"), std::string::npos) << capture.text();
    unsetenv("SDL_DISK_FILE");
}

TEST(AudioStart, ABackEndWithoutADeviceMovesToTheSilentOutputBeforeTheSoundSystemOpens) {
    TempDir dir;
    const std::string config = dir.path("asound.conf");
    std::ofstream(config) << "# no card, no default device\n";
    AudioEnvironment environment("alsa", config);
    engine::AudioStart start;
    StdoutCapture capture;
    start.begin();
    ASSERT_EQ(start.finish(), "");
    EXPECT_EQ(currentDriver(), "dummy");
    // The sound system's own opening then succeeds without a second move.
    engine::SoundSystemSDL system;
    system.init(4, 0);
    EXPECT_TRUE(system.isAvailable());
    system.release();
    const std::string text = capture.text();
    const std::string warning = "no audio device could be opened";
    ASSERT_NE(text.find(warning), std::string::npos) << text;
    EXPECT_EQ(text.find(warning, text.find(warning) + 1), std::string::npos) << "said once\n" << text;
}

TEST(AudioStart, AnUnknownBackEndFallsToTheSilentOutput) {
    AudioEnvironment environment("no-such-driver", "");
    engine::AudioStart start;
    start.begin();
    EXPECT_EQ(start.finish(), "");
    EXPECT_EQ(currentDriver(), "dummy");
    // Finishing again, or a start never begun, returns at once.
    EXPECT_EQ(start.finish(), "");
    engine::AudioStart idle;
    EXPECT_EQ(idle.finish(), "");
}

}  // namespace
