// SDL's audio subsystem started on its own thread: a back end with an
// output device stays; one that lists no device and cannot open its default
// output is replaced by the silent output before the sound system opens its
// device, which then opens at once; a back end that does not start at all
// (unknown, or its sound server is not there) falls to the silent output
// too, which the sound system takes as a started subsystem.
#include "engine/sound/audio_start.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <utility>
#include <vector>

#include "engine/sound/sound_system_sdl.h"
#include "tests/support/sound/sound_test_support.h"

namespace {

using namespace sound_test;

// The environment of one case, put back afterwards; the subsystem is
// stopped before and after.
using Variables = std::vector<std::pair<std::string, std::string>>;

class AudioEnvironment {
public:
    AudioEnvironment(const char* driver, Variables variables = {}) : _variables(std::move(variables)) {
        stopAudio();
        setenv("SDL_AUDIODRIVER", driver, 1);
        for (const auto& [name, value] : _variables)
            setenv(name.c_str(), value.c_str(), 1);
    }
    ~AudioEnvironment() {
        stopAudio();
        unsetenv("SDL_AUDIODRIVER");
        for (const auto& [name, value] : _variables)
            unsetenv(name.c_str());
    }

private:
    Variables _variables;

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
    AudioEnvironment environment("disk");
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
    AudioEnvironment environment("alsa", {{"ALSA_CONFIG_PATH", config}});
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

struct UnstartedBackEnd {
    const char* driver;
    // Extra environment: the variable, and the text before a path in the
    // test's folder that makes its value.
    const char* variable;
    const char* valuePrefix;
};

class AudioStartWithoutBackEnd : public ::testing::TestWithParam<UnstartedBackEnd> {};

// SDL's subsystem does not start on the back end at all: the terminal says
// so in one warning line and goes on with the silent output, where a sound
// plays in real time and its end arrives as with a device.
TEST_P(AudioStartWithoutBackEnd, FallsToTheSilentOutputThatPlaysSoundsToTheirEnd) {
    ASSERT_TRUE(haveTool("sox"));
    TempDir dir;
    Variables variables;
    if (GetParam().variable)
        variables.emplace_back(GetParam().variable, GetParam().valuePrefix + dir.path("no-server"));
    AudioEnvironment environment(GetParam().driver, variables);
    engine::AudioStart start;
    StdoutCapture capture;
    start.begin();
    ASSERT_EQ(start.finish(), "");
    EXPECT_EQ(currentDriver(), "dummy");
    EXPECT_TRUE(SDL_WasInit(SDL_INIT_AUDIO) & SDL_INIT_AUDIO);

    engine::SoundSystemSDL system;
    system.init(16, 0);
    ASSERT_TRUE(system.isAvailable());
    const std::string text = capture.text();
    EXPECT_EQ(text.rfind("warning: no audio device could be opened (", 0), 0u) << text;
    EXPECT_NE(text.find("); sounds play on a silent output\nSound device: '"), std::string::npos) << text;
    EXPECT_NE(text.find("Driver: 'dummy' 44100 Hz format=0x8010"), std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;

    // Consumed in real time, not at once.
    EXPECT_GE(playShortSoundToItsEnd(system, dir), 40);
    system.release();
}

INSTANTIATE_TEST_SUITE_P(BackEnds, AudioStartWithoutBackEnd,
                         ::testing::Values(UnstartedBackEnd{"no_such_driver", nullptr, nullptr},
                                           // A sound server's socket that nobody listens on.
                                           UnstartedBackEnd{"pulseaudio", "PULSE_SERVER", "unix:"}),
                         [](const ::testing::TestParamInfo<UnstartedBackEnd>& info) {
                             return std::string(info.param.driver);
                         });

TEST(AudioStart, FinishingAgainOrWithoutABeginReturnsAtOnce) {
    AudioEnvironment environment("no_such_driver");
    engine::AudioStart start;
    StdoutCapture quiet;
    start.begin();
    EXPECT_EQ(start.finish(), "");
    EXPECT_EQ(start.finish(), "");
    EXPECT_EQ(quiet.text().find("no audio device", quiet.text().find("no audio device") + 1), std::string::npos)
        << "said once\n" << quiet.text();
    engine::AudioStart idle;
    EXPECT_EQ(idle.finish(), "");
}

}  // namespace
