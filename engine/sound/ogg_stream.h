#pragma once
// One decode of an Ogg Vorbis file held in memory, through the integer
// Vorbis decoder. Used for the length of one decode and closed at its end.
#include <tremor/ivorbisfile.h>

#include <cstddef>
#include <cstdint>

#include "engine/sound/ogg_memory_source.h"

namespace engine {

class OggStream {
public:
    // What the decoder reports about the opened file.
    struct Info {
        int64_t sampleFrames = 0;  // of all logical streams together
        int channels = 0;
        int rate = 0;
        int64_t durationMs = 0;
    };

    // How a decodeAll ended.
    struct DecodeOutcome {
        size_t bytes = 0;         // bytes written at the start of the buffer
        bool damaged = false;     // stopped on a decoder error, or holes were skipped
        bool layoutChanged = false;  // a later logical stream had another channel count or rate
    };

    OggStream();
    ~OggStream();
    OggStream(const OggStream&) = delete;
    OggStream& operator=(const OggStream&) = delete;

    void reset();
    // Opens the block (which must outlive the decode); false when it is not
    // Ogg Vorbis. lastError() then holds the decoder's code.
    bool openMemory(const uint8_t* data, size_t size);
    Info getInfo();
    // Decodes signed 16-bit little-endian interleaved samples into the buffer
    // until the stream ends, the buffer is full or the data is damaged beyond
    // repair. Holes (lost pages) are skipped; any other decoder error stops,
    // so that what was decoded stays and nothing is written out of place.
    DecodeOutcome decodeAll(uint8_t* buffer, size_t length);
    // One step of the same: at least one decoder read into the buffer (up to
    // length bytes), adding to the outcome. False once the stream has ended
    // or stopped, after which every call writes nothing.
    bool decodeSome(uint8_t* buffer, size_t length, DecodeOutcome& outcome);
    void close();
    // Play position in ms as the decoder sees it.
    int64_t getTimePosition();

    bool isOpen() const { return _open; }
    int lastError() const { return _lastError; }
    int section() const { return _section; }

private:
    OggMemorySource _source;
    OggVorbis_File _file;
    vorbis_info* _info = nullptr;
    int _section = 0;
    bool _open = false;
    int _lastError = 0;
    // Of the decode under way.
    int _decodedSection = -1;
    int _holes = 0;
    bool _ended = false;
};

// The decoder's name of an error code, for log lines.
const char* vorbisErrorName(int code);

}  // namespace engine
