#pragma once
// FFmpeg's MP3 decoder for one stream (the bytes of one transfer): bytes
// in, blocks of interleaved PCM out (planar samples interleaved, packed ones
// taken from plane 0) in the format, channels and rate of the frame they
// came from, with the SDL audio format the frame's sample format maps to.
// An ID3v2 tag at the stream's start is dropped, and the frames are found by
// the frame sync, which hands the decoder whole frames only. Before the
// stream is in step a frame the decoder refuses sends the search on (the
// decoder starts afresh, so nothing of the false frame is heard); once it
// is in step, a refused frame, a frame that breaks off, or a stream in which
// no frames are found makes the stream stop, its reason kept for the
// player to tell (a stream that fails alike at every reconnect is told once).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/stream/id3_tag_skipper.h"
#include "engine/stream/mp3_frame_sync.h"

struct AVCodecContext;
struct AVPacket;
struct AVFrame;

namespace engine {

class CodecLibrary;

class StreamDecoder {
public:
    // (pcm, SDL format, channels, rate) for each frame handed to the
    // decoder, also when no samples came out of it (pcm then empty).
    using Output = std::function<void(std::vector<uint8_t>& pcm, uint16_t format, int channels, int rate)>;

    StreamDecoder();
    ~StreamDecoder();
    StreamDecoder(const StreamDecoder&) = delete;
    StreamDecoder& operator=(const StreamDecoder&) = delete;

    // False when the decoder could not be set up (the reason is logged).
    bool ready() const { return _frame != nullptr; }
    // Decodes the frames the bytes complete; false when the stream must
    // stop, failure() then saying why.
    bool feed(const uint8_t* data, size_t size, const Output& output);
    // Why feed stopped the stream, as the log gives it ("web stream: ...").
    const std::string& failure() const { return _failure; }

    // At the end of the transfer: decodes its last frame if it came whole.
    void finish(const Output& output);

    // The SDL audio format of an FFmpeg sample format; 0 for none.
    static uint16_t sdlFormatOf(int sampleFormat);

private:
    // False when the frame is refused (nothing is output then).
    bool decode(const Mp3FrameSync::Frame& frame, const Output& output);

    std::unique_ptr<CodecLibrary> _av;
    AVCodecContext* _context = nullptr;
    AVPacket* _packet = nullptr;
    AVFrame* _frame = nullptr;

    Id3TagSkipper _tag;
    Mp3FrameSync _sync;
    std::vector<uint8_t> _input;
    std::vector<uint8_t> _packetBytes;
    std::vector<uint8_t> _pcm;
    std::string _failure;
};

}  // namespace engine
