/*
 * Makes small test sounds with command-line tools, plays them through the engine's SDL sound
 * system and measures the samples that come out. The commands go through run(), their files lie in
 * a TempDir, and the bytes read back become 16-bit samples to measure or to mix into an expected
 * result. For playback a driver object comes first, then startSoundSystem, then pumpUntil. A
 * failed tool or device shows in the return value (false, -1 or empty), which the caller must
 * check.
 */
#include "tests/support/sound/sound_test_support.h"

#include <SDL2/SDL.h>
#include <elf.h>
#include <link.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <thread>
#include <chrono>

#include "engine/core/engine_time.h"
#include "engine/sound/sound_sdl.h"
#include "engine/sound/sound_system.h"

namespace sound_test {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "sound_test_XXXXXX").string();
    // mkdtemp replaces the X's in the pattern's own buffer; when it fails, _path stays empty and
    // the destructor removes nothing.
    if (char* made = mkdtemp(pattern.data()))
        _path = made;
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    if (!_path.empty())
        std::filesystem::remove_all(_path, ignored);
}

bool haveTool(const char* name) { return run(std::string("command -v ") + name + " >/dev/null 2>&1"); }

bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::string makeSineOgg(const TempDir& dir, const std::string& name, int rate, int channels, double seconds,
                        int frequency, double gainDb, int serial) {
    // sox makes the samples; oggenc encodes them with a fixed stream serial
    // number, so that the same arguments always give the same file.
    const std::string path = dir.path(name);
    const std::string wav = path + ".wav";
    char command[1024];
    std::snprintf(command, sizeof(command),
                  "sox -q -n -r %d -c %d -b 16 '%s' synth %.4f sine %d gain %.2f 2>/dev/null && "
                  "oggenc -Q -s %d -o '%s' '%s' 2>/dev/null",
                  rate, channels, wav.c_str(), seconds, frequency, gainDb, serial, path.c_str(), wav.c_str());
    // The && skips oggenc when sox fails, so the one exit status covers both steps.
    return run(command) ? path : std::string();
}

std::vector<int16_t> referenceDecode(const TempDir& dir, const std::string& oggPath) {
    const std::string raw = oggPath + ".raw";
    // Raw, 16 bit, little-endian and signed: the layout that toSamples expects, with no header to
    // skip.
    if (!run("oggdec -Q -R -b 16 -e 0 -s 1 -o '" + raw + "' '" + oggPath + "'"))
        return {};
    return toSamples(readFile(raw));
}

int64_t referenceDurationMs(const std::string& oggPath) {
    const std::string out = oggPath + ".info";
    if (!run("ogginfo '" + oggPath + "' > '" + out + "' 2>&1"))
        return -1;
    const std::vector<uint8_t> bytes = readFile(out);
    const std::string text(bytes.begin(), bytes.end());
    std::smatch match;
    if (!std::regex_search(text, match, std::regex("Playback length: (\\d+)m:(\\d+)\\.(\\d{3})s")))
        return -1;
    // "1m:02.345s" gives 1 * 60000 + 2 * 1000 + 345 = 62345.
    return std::stoll(match[1]) * 60000 + std::stoll(match[2]) * 1000 + std::stoll(match[3]);
}

// Low byte first: 0x34, 0x12 becomes 0x1234, and 0xFF, 0xFF becomes -1. An odd last byte is
// dropped.
std::vector<int16_t> toSamples(const std::vector<uint8_t>& bytes) {
    std::vector<int16_t> samples(bytes.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(uint16_t(bytes[2 * i]) | uint16_t(bytes[2 * i + 1]) << 8);
    return samples;
}

double toneAmplitude(const std::vector<int16_t>& interleaved, int channels, int channel, int rate, double frequency,
                     size_t from, size_t to) {
    // Counts frames, not samples: 10 stereo samples hold 5 frames. An empty range ends below
    // before the division by its length.
    to = std::min(to, interleaved.size() / size_t(channels));
    if (to <= from)
        return 0;
    const double coefficient = 2 * std::cos(2 * M_PI * frequency / rate);
    double s1 = 0, s2 = 0;
    for (size_t i = from; i < to; ++i) {
        const double s0 = interleaved[i * size_t(channels) + size_t(channel)] / 32768.0 + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    // Rounding can push a power near zero slightly negative, which would make the square root NaN.
    const double power = std::max(0.0, s1 * s1 + s2 * s2 - coefficient * s1 * s2);
    // A sine of amplitude A over N frames has magnitude A * N / 2, so 0.5 over 1000 frames reads
    // 250 and 2 * 250 / 1000 gives 0.5 back.
    return 2 * std::sqrt(power) / double(to - from);
}

std::vector<uint8_t> toBytes(const std::vector<int16_t>& samples) {
    std::vector<uint8_t> bytes(samples.size() * 2);
    for (size_t i = 0; i < samples.size(); ++i) {
        bytes[2 * i] = uint8_t(uint16_t(samples[i]) & 0xFF);
        bytes[2 * i + 1] = uint8_t(uint16_t(samples[i]) >> 8);
    }
    return bytes;
}

// The target grows with silence to fit the source. At volume 64 a sample of -3 adds -192 / 128 =
// -1, and a sum of 33000 is held at 32767.
void mixInto(std::vector<int16_t>& target, size_t at, const std::vector<int16_t>& source, int volume) {
    if (target.size() < at + source.size())
        target.resize(at + source.size(), 0);
    for (size_t i = 0; i < source.size(); ++i) {
        const int scaled = int(source[i]) * volume / 128;
        target[at + i] = int16_t(std::clamp(int(target[at + i]) + scaled, -32768, 32767));
    }
}

engine::SoundOutputFormat deviceFormat() {
    engine::SoundOutputFormat format;
    format.frequency = 44100;
    format.format = AUDIO_S16LSB;
    format.channels = 2;
    return format;
}

// These values must stay equal to those of deviceFormat(), which tests may take as the format in
// force.
void offerDeviceFormat() {
    SDL_AudioSpec obtained{};
    obtained.freq = 44100;
    obtained.format = AUDIO_S16LSB;
    obtained.channels = 2;
    engine::offerSoundOutputFormat(obtained);
    engine::makeSoundOutputFormatReady();
}

// The variables are set before SDL_InitSubSystem because SDL picks its driver there; they stay set
// after the object is gone.
DiskAudio::DiskAudio(const std::string& outputPath, int delayMs) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", outputPath.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", std::to_string(delayMs).c_str(), 1);
    _ok = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

DiskAudio::~DiskAudio() {
    if (_ok)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    // Shuts down all of SDL, not just audio, so whatever still uses SDL must be gone before this
    // object.
    SDL_Quit();
}

AudioDriver::AudioDriver(const char* driver) {
    setenv("SDL_AUDIODRIVER", driver, 1);
    _ok = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

AudioDriver::~AudioDriver() {
    if (_ok)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    SDL_Quit();
}

bool startSoundSystem(engine::SoundSystemSDL& system) {
    {
        // The inner scope gives std::cout back its buffer as soon as init returns.
        StdoutCapture quiet;
        system.init(16, 0);
    }
    if (!system.isAvailable())
        return false;
    // Borrows the caller's object, which must outlive its use through this pointer.
    engine::SoundSystem::instance = &system;
    engine::setTimeFactor(1);
    engine::updateTimeMS();
    return true;
}

// The condition is tested just after an update, so at least one update runs even if it already
// held.
bool pumpUntil(engine::SoundSystemSDL& system, const std::function<bool()>& condition) {
    for (int i = 0; i < 20000; ++i) {
        system.update();
        if (condition())
            return true;
        SDL_Delay(1);
    }
    return false;
}

std::vector<std::string> librariesNeededAtStart() {
    const char* strings = nullptr;
    // DT_NEEDED entries hold offsets into the string table, so a first pass finds the table,
    // wherever its entry stands. Without one the list stays empty.
    for (const ElfW(Dyn)* entry = _DYNAMIC; entry->d_tag != DT_NULL; ++entry)
        if (entry->d_tag == DT_STRTAB)
            strings = reinterpret_cast<const char*>(entry->d_un.d_ptr);
    std::vector<std::string> names;
    for (const ElfW(Dyn)* entry = _DYNAMIC; strings && entry->d_tag != DT_NULL; ++entry)
        if (entry->d_tag == DT_NEEDED)
            names.emplace_back(strings + entry->d_un.d_val);
    return names;
}

bool waitDecoded(const engine::Sound* sound) {
    const auto* decoded = dynamic_cast<const engine::SoundSDL*>(sound);
    if (!decoded)
        return false;
    for (int i = 0; i < 20000 && !decoded->isDecoded(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Asks once more, so that a decode finishing during the last sleep still counts.
    return decoded->isDecoded();
}

int64_t playShortSoundToItsEnd(engine::SoundSystemSDL& system, const TempDir& dir) {
    const std::string path = makeSineOgg(dir, "short.ogg", 44100, 2, 0.05, 440);
    std::unique_ptr<engine::Sound> sound = path.empty() ? nullptr : system.createSound(readFile(path), true);
    std::shared_ptr<engine::Channel> channel = system.getFreeChannel();
    if (!sound || !channel)
        return -1;
    int finished = 0;
    engine::ChannelPlayDesc desc;
    desc.sound = sound.get();
    desc.finishedHook = [](void* context, engine::Channel*, const engine::ChannelPlayDesc&) {
        ++*static_cast<int*>(context);
    };
    desc.hookContext = &finished;
    const uint32_t start = SDL_GetTicks();
    channel->play(desc);
    // Exactly one call is expected: a hook run twice within one update would leave 2 and end in
    // -1.
    if (!pumpUntil(system, [&] { return finished == 1; }))
        return -1;
    // The unsigned difference survives a wrap of the tick counter: from 4294967290 to 4 is 10 ms.
    return int64_t(SDL_GetTicks() - start);
}

// bufferSamples counts the samples of all channels and must not be 0, or the loop would not
// advance. With 10 samples, buffers of 4 and the first sound at index 9, the result is 8, the
// start of the short last buffer.
size_t firstSoundingBuffer(const std::vector<int16_t>& output, size_t bufferSamples) {
    for (size_t start = 0; start < output.size(); start += bufferSamples) {
        const size_t end = std::min(output.size(), start + bufferSamples);
        if (std::any_of(output.begin() + std::ptrdiff_t(start), output.begin() + std::ptrdiff_t(end),
                        [](int16_t s) { return s != 0; }))
            return start;
    }
    return output.size();
}

}  // namespace sound_test
