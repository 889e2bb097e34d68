#pragma once
// Shared helpers of the sound tests and the mixing benchmark: test sounds
// made with sox at run time, the reference decoder and tools of vorbis-tools,
// SDL's disk audio driver (which writes the real mixed output to a file) and
// log capture.
#include <cstdint>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/sound/sound_output_format.h"
#include "engine/sound/sound_system_sdl.h"
#include "tests/support/stdout_capture.h"

namespace sound_test {

// A fresh folder, removed with everything in it at the end of the test.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string path(const std::string& name) const { return _path + "/" + name; }

private:
    std::string _path;
};

bool haveTool(const char* name);
// Runs a shell command; true when it exits with 0.
bool run(const std::string& command);
std::vector<uint8_t> readFile(const std::string& path);
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes);

// An Ogg Vorbis file of a sine, made by sox and oggenc with the stream
// serial number given: its path (empty when they failed).
std::string makeSineOgg(const TempDir& dir, const std::string& name, int rate, int channels, double seconds,
                        int frequency, double gainDb = -1.0, int serial = 1234);
// The reference decoder's signed 16-bit little-endian samples of a file.
std::vector<int16_t> referenceDecode(const TempDir& dir, const std::string& oggPath);
// The playback length that ogginfo reports, in ms; -1 when it reports none.
int64_t referenceDurationMs(const std::string& oggPath);

std::vector<int16_t> toSamples(const std::vector<uint8_t>& bytes);

// How loud a tone of `frequency` Hz is in one channel of interleaved
// samples, over the frames [from, to): the amplitude of its sine, full
// scale 1 (the Goertzel filter's reading).
double toneAmplitude(const std::vector<int16_t>& interleaved, int channels, int channel, int rate, double frequency,
                     size_t from, size_t to);
std::vector<uint8_t> toBytes(const std::vector<int16_t>& samples);

// SDL_MixAudioFormat's rule for signed 16-bit samples: the source scaled by
// volume / 128 (truncated), added with saturation.
void mixInto(std::vector<int16_t>& target, size_t at, const std::vector<int16_t>& source, int volume);

// The process-wide output format of a default device (44.1 kHz, stereo, 16 bit).
engine::SoundOutputFormat deviceFormat();
// Makes the output format ready without opening a device.
void offerDeviceFormat();

// SDL's audio subsystem on the disk driver for the life of the object; the
// mixed output goes to outputPath. A small delay per buffer keeps the driver
// several times faster than real time without racing ahead.
class DiskAudio {
public:
    explicit DiskAudio(const std::string& outputPath, int delayMs = 2);
    ~DiskAudio();
    bool ok() const { return _ok; }

private:
    bool _ok = false;
};

// The same for any driver name (for example "dummy"), without an output file.
class AudioDriver {
public:
    explicit AudioDriver(const char* driver);
    ~AudioDriver();
    bool ok() const { return _ok; }

private:
    bool _ok = false;
};

// Opens the system quietly on the audio driver that is up (16 channels) and
// makes it the process's sound system, with the engine time running 1:1
// from now; false when no device opened.
bool startSoundSystem(engine::SoundSystemSDL& system);

// Calls update() until the condition holds or about 20 s have passed;
// returns whether it held. A bound for hung tests, not a timing check.
bool pumpUntil(engine::SoundSystemSDL& system, const std::function<bool()>& condition);

// Waits (about 20 s at most) until the decode thread has decoded the whole
// sound; false when it did not, or when it is no decoded sound.
bool waitDecoded(const engine::Sound* sound);

// Plays a 50 ms sine (made in the folder) on a free channel of the system
// and updates it until the play's finished hook has run: the milliseconds
// from the play to the hook, or -1 when the sound was not made or did not
// end.
int64_t playShortSoundToItsEnd(engine::SoundSystemSDL& system, const TempDir& dir);

// The index of the first sample of the first device buffer that is not
// silent; the output length when all is silent.
size_t firstSoundingBuffer(const std::vector<int16_t>& output, size_t bufferSamples);

// The libraries this program's own dynamic section asks the loader for
// before main (the audio libraries opened later are not among them).
std::vector<std::string> librariesNeededAtStart();

using test_support::StdoutCapture;

}  // namespace sound_test
