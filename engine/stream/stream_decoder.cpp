#include "engine/stream/stream_decoder.h"

#include "engine/stream/codec_library.h"

#include <SDL2/SDL_audio.h>

#include <climits>

#include "engine/core/log.h"

namespace engine {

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
    _parser = _av->av_parser_init(codec->id);
    if (!_parser) {
        log::error("Parser not found");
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
    if (!_av->ready())
        return;
    _av->av_frame_free(&_frame);
    _av->av_packet_free(&_packet);
    _av->avcodec_free_context(&_context);
    if (_parser)
        _av->av_parser_close(_parser);
}

bool StreamDecoder::feed(const uint8_t* bytes, size_t size, const Output& output) {
    // The parser reads a little past the end of what it is given: it gets
    // a copy with FFmpeg's zeroed padding behind it.
    _input.clear();
    _tag.take(bytes, size, _input);
    size = _input.size();
    _input.resize(size + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    const uint8_t* data = _input.data();
    while (size > 0) {
        const int step = size > INT_MAX ? INT_MAX : static_cast<int>(size);
        const int used = _av->av_parser_parse2(_parser, _context, &_packet->data, &_packet->size, data, step,
                                          AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
        if (used < 0) {
            log::error("Error while parsing");
            return false;
        }
        data += used;
        size -= static_cast<size_t>(used);
        if (_packet->size != 0 && !decode(output))
            return false;
        if (used == 0 && _packet->size == 0)
            break;  // the parser keeps the rest for the next bytes
    }
    return true;
}

bool StreamDecoder::decode(const Output& output) {
    if (_av->avcodec_send_packet(_context, _packet) < 0) {
        // Where a transfer joins a stream is rarely a frame's start: the
        // parser's first packets may be the tail of a frame or a false
        // sync, which the decoder refuses. Those are passed over until the
        // stream is in step; a packet refused after that is a broken stream.
        if (_framesInStep < kFramesInStep && ++_refusedBeforeStep <= kMostRefusedBeforeStep) {
            _framesInStep = 0;
            return true;
        }
        log::error("Error submitting the packet to the decoder");
        return false;
    }
    _pcm.clear();
    const int channels = _context->ch_layout.nb_channels;
    for (;;) {
        const int result = _av->avcodec_receive_frame(_context, _frame);
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            break;
        if (result < 0) {
            log::error("Error during decoding");
            return false;
        }
        const int bytesPerSample = _av->av_get_bytes_per_sample(static_cast<AVSampleFormat>(_context->sample_fmt));
        if (bytesPerSample <= 0) {
            log::error("Failed to calculate data size");
            return false;
        }
        const size_t samples = static_cast<size_t>(_frame->nb_samples);
        if (samples > 0 && _framesInStep < kFramesInStep)
            ++_framesInStep;
        const size_t width = static_cast<size_t>(bytesPerSample);
        if (_av->av_sample_fmt_is_planar(static_cast<AVSampleFormat>(_context->sample_fmt))) {
            const size_t at = _pcm.size();
            _pcm.resize(at + samples * static_cast<size_t>(channels) * width);
            uint8_t* out = _pcm.data() + at;
            for (size_t i = 0; i < samples; ++i)
                for (int c = 0; c < channels; ++c, out += width)
                    std::copy_n(_frame->data[c] + i * width, width, out);
        } else {
            const uint8_t* plane = _frame->data[0];
            _pcm.insert(_pcm.end(), plane, plane + samples * static_cast<size_t>(channels) * width);
        }
    }
    const uint16_t format = sdlFormatOf(_context->sample_fmt);
    if (format == 0)
        return false;
    output(_pcm, format, channels, _context->sample_rate);
    return true;
}

}  // namespace engine
