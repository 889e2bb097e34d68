#pragma once
// FFmpeg's MP3 parser and decoder for one stream (the bytes of one
// transfer): bytes in, blocks of interleaved PCM out (planar samples
// interleaved, packed ones taken from plane 0), with the SDL audio format
// the decoder's sample format maps to. An ID3v2 tag at the stream's start
// never reaches the parser, and packets the decoder refuses before the
// stream is in step (a transfer seldom joins it at a frame's start) are
// passed over. Every other failure logs its line and makes the stream stop.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/stream/id3_tag_skipper.h"

struct AVCodecContext;
struct AVCodecParserContext;
struct AVPacket;
struct AVFrame;

namespace engine {

class CodecLibrary;

class StreamDecoder {
public:
    // (pcm, SDL format, channels, rate) for each parsed packet, also when
    // no frame came out of it (pcm then empty).
    using Output = std::function<void(std::vector<uint8_t>& pcm, uint16_t format, int channels, int rate)>;

    StreamDecoder();
    ~StreamDecoder();
    StreamDecoder(const StreamDecoder&) = delete;
    StreamDecoder& operator=(const StreamDecoder&) = delete;

    // False when the decoder could not be set up (the reason is logged).
    bool ready() const { return _frame != nullptr; }
    // Parses and decodes the bytes; false when the stream must stop.
    bool feed(const uint8_t* data, size_t size, const Output& output);

    // The SDL audio format of an FFmpeg sample format; 0 for none.
    static uint16_t sdlFormatOf(int sampleFormat);

private:
    bool decode(const Output& output);

    std::unique_ptr<CodecLibrary> _av;
    AVCodecParserContext* _parser = nullptr;
    AVCodecContext* _context = nullptr;
    AVPacket* _packet = nullptr;
    AVFrame* _frame = nullptr;
    // The stream is in step once this many frames in a row came out; before
    // that the decoder may refuse this many packets in all.
    static constexpr int kFramesInStep = 3;
    static constexpr int kMostRefusedBeforeStep = 32;

    Id3TagSkipper _tag;
    int _framesInStep = 0;
    int _refusedBeforeStep = 0;
    std::vector<uint8_t> _input;
    std::vector<uint8_t> _pcm;
};

}  // namespace engine
