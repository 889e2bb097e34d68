#pragma once
// What a channel plays: a whole decoded file or a queue that another thread
// fills. The audio system makes them; their owners (sound resources, sound
// instances) delete them.
#include <cstdint>
#include <vector>

namespace engine {

class Sound {
public:
    Sound() = default;
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;
    virtual ~Sound();

    // Length in ms; 0 for a streamed sound, whose length is not known.
    virtual int getDuration() const = 0;
    // False while the length is still being found (a file whose decode has
    // not read its headers yet); getDuration() says 0 until then.
    virtual bool isDurationKnown() const { return true; }
    // Adds a block of interleaved samples (an SDL audio format, the channel
    // count, the rate in Hz) to a streamed sound; a decoded sound ignores it.
    // The block is converted in place, so it may come back changed.
    virtual void pushData(std::vector<uint8_t>& bytes, uint16_t format, int channels, int rate) = 0;
};

}  // namespace engine
