/*
 * Turns the bytes of one transfer into interleaved PCM. feed() passes each chunk through the tag
 * skipper into the frame sync, and decode() sends every frame that comes out to FFmpeg and gives
 * the result to the caller's output; finish() does the same for the final frame. The FFmpeg
 * objects and the byte buffers are reused from frame to frame, so calls must not overlap. ready()
 * has to be true before feed() or finish(), which use those objects without checking them.
 */
#include "engine/stream/stream_decoder.h"

#include "engine/stream/codec_library.h"

#include <SDL2/SDL_audio.h>

#include <algorithm>

#include "engine/core/log.h"

namespace engine {

// Planar and packed variants share a result because decode() has interleaved planar samples before
// they are output. A format without an entry gives 0, which makes decode() refuse the frame.
uint16_t StreamDecoder::sdlFormatOf(int sampleFormat) {
    switch (sampleFormat) {
        case AV_SAMPLE_FMT_U8:
        case AV_SAMPLE_FMT_U8P: return AUDIO_U8;
        case AV_SAMPLE_FMT_S16:
        case AV_SAMPLE_FMT_S16P: return AUDIO_S16LSB;
        case AV_SAMPLE_FMT_S32:
        case AV_SAMPLE_FMT_S32P: return AUDIO_S32LSB;
        case AV_SAMPLE_FMT_FLT:
        case AV_SAMPLE_FMT_FLTP: return AUDIO_F32LSB;
        default: return 0;
    }
}

// _frame is set last, so ready() is true only when every step before it succeeded. An early return
// leaves what was already allocated to the destructor.
StreamDecoder::StreamDecoder() : _av(std::make_unique<CodecLibrary>()) {
    if (!_av->ready()) {
        log::error("audio stream: " + _av->error());
        return;
    }
    const AVCodec* codec = _av->avcodec_find_decoder(AV_CODEC_ID_MP3);
    if (!codec) {
        log::error("Codec not found");
        return;
    }
    _context = _av->avcodec_alloc_context3(codec);
    if (!_context) {
        log::error("Could not allocate audio codec context");
        return;
    }
    if (_av->avcodec_open2(_context, codec, nullptr) < 0) {
        log::error("Could not open codec");
        return;
    }
    _packet = _av->av_packet_alloc();
    AVFrame* frame = _packet ? _av->av_frame_alloc() : nullptr;
    if (!frame) {
        log::error("Could not allocate audio frame");
        return;
    }
    _frame = frame;
}

StreamDecoder::~StreamDecoder() {
    // Without the library the constructor allocated nothing, and there is nothing to call.
    if (!_av->ready())
        return;
    _av->av_frame_free(&_frame);
    _av->av_packet_free(&_packet);
    _av->avcodec_free_context(&_context);
}

bool StreamDecoder::feed(const uint8_t* bytes, size_t size, const Output& output) {
    _input.clear();
    _tag.take(bytes, size, _input);
    _sync.take(_input.data(), _input.size());
    Mp3FrameSync::Frame frame;
    // inStep is read before next() runs, so a refused frame is judged by the state before it was
    // handed on.
    for (bool inStep = _sync.inStep(); _sync.next(frame); inStep = _sync.inStep()) {
        // A new run of frames owes nothing to the bytes before it: what the
        // decoder kept of them (its bit reservoir) would decode as noise.
        if (frame.firstOfStep)
            _av->avcodec_flush_buffers(_context);
        if (decode(frame, output))
            continue;
        if (inStep) {
            _failure = "web stream: the decoder refused a frame of the stream";
            return false;
        }
        // The search had found a false frame; it goes on from there.
        _sync.searchAgain();
    }
    // next() also returns false when it merely needs more bytes; with neither flag set the stream
    // goes on.
    if (_sync.lostStep()) {
        _failure = "web stream: a frame broke off; the stream lost its step";
        return false;
    }
    if (_sync.noFrames()) {
        _failure = "web stream: no MP3 frames in " + std::to_string(Mp3FrameSync::kMostBytesSearched) +
                   " bytes (not an MP3 stream)";
        return false;
    }
    return true;
}

void StreamDecoder::finish(const Output& output) {
    Mp3FrameSync::Frame frame;
    if (_sync.inStep() && _sync.last(frame))
        decode(frame, output);
}

// PCM gathers in _pcm and is output once at the end, so an error halfway lets nothing of the frame
// through.
bool StreamDecoder::decode(const Mp3FrameSync::Frame& frame, const Output& output) {
    // The decoder reads a little past the end of what it is given: it gets
    // a copy with FFmpeg's zeroed padding behind it.
    _packetBytes.assign(frame.data, frame.data + frame.size);
    _packetBytes.resize(frame.size + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    _packet->data = _packetBytes.data();
    // The size leaves the padding out, or the zeros would count as frame data.
    _packet->size = static_cast<int>(frame.size);
    if (_av->avcodec_send_packet(_context, _packet) < 0)
        return false;
    _pcm.clear();
    uint16_t format = 0;
    int channels = 0;
    int rate = 0;
    for (;;) {
        const int result = _av->avcodec_receive_frame(_context, _frame);
        // EAGAIN means the packet is used up, possibly without having given any samples.
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            break;
        if (result < 0)
            return false;
        // What the frame itself says: the context follows the last frame.
        const auto sampleFormat = static_cast<AVSampleFormat>(_frame->format);
        const int bytesPerSample = _av->av_get_bytes_per_sample(sampleFormat);
        format = sdlFormatOf(sampleFormat);
        channels = _frame->ch_layout.nb_channels;
        rate = _frame->sample_rate;
        if (bytesPerSample <= 0 || format == 0 || channels <= 0 || rate <= 0)
            return false;
        const size_t samples = static_cast<size_t>(_frame->nb_samples);
        const size_t width = static_cast<size_t>(bytesPerSample);
        if (_av->av_sample_fmt_is_planar(sampleFormat)) {
            const size_t at = _pcm.size();
            // For 1152 stereo float samples this adds 1152 * 2 * 4 = 9216 bytes. The write pointer
            // is taken afterwards, since resizing may move the buffer.
            _pcm.resize(at + samples * static_cast<size_t>(channels) * width);
            uint8_t* out = _pcm.data() + at;
            for (size_t i = 0; i < samples; ++i)
                for (int c = 0; c < channels; ++c, out += width)
                    std::copy_n(_frame->extended_data[c] + i * width, width, out);
        } else {
            const uint8_t* plane = _frame->extended_data[0];
            _pcm.insert(_pcm.end(), plane, plane + samples * static_cast<size_t>(channels) * width);
        }
    }
    // Still 0 when no frame came out; the context's values then stand in.
    if (format == 0)
        format = sdlFormatOf(_context->sample_fmt);
    output(_pcm, format, channels > 0 ? channels : _context->ch_layout.nb_channels,
           rate > 0 ? rate : _context->sample_rate);
    return true;
}

}  // namespace engine
