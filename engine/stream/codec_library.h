#pragma once
// FFmpeg's codec and utility libraries, opened when a stream decoder is
// first made rather than linked: libavcodec brings some ninety libraries of
// its own, and loading them at program start cost the terminal about 40 ms
// before its first frame, for a feature most games never use. The decoder
// is made on its stream's thread, so the loading never holds up a frame.
// The libraries stay loaded once opened, through the engine's table of
// run-time libraries; a second decoder finds them loaded.
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/samplefmt.h>
}

namespace engine {

class CodecLibrary {
public:
    // Opens both libraries (by default the sonames below) and looks every
    // function up; on failure ready() is false and error() says which
    // library or function was missing.
    CodecLibrary();
    CodecLibrary(const std::string& utilSoname, const std::string& codecSoname);
    CodecLibrary(const CodecLibrary&) = delete;
    CodecLibrary& operator=(const CodecLibrary&) = delete;

    bool ready() const { return _error.empty(); }
    const std::string& error() const { return _error; }

    // The sonames the headers this program was built with belong to.
    static std::string codecSoname();
    static std::string utilSoname();

    decltype(&::avcodec_find_decoder) avcodec_find_decoder = nullptr;
    decltype(&::avcodec_alloc_context3) avcodec_alloc_context3 = nullptr;
    decltype(&::avcodec_open2) avcodec_open2 = nullptr;
    decltype(&::avcodec_free_context) avcodec_free_context = nullptr;
    decltype(&::avcodec_send_packet) avcodec_send_packet = nullptr;
    decltype(&::avcodec_receive_frame) avcodec_receive_frame = nullptr;
    decltype(&::avcodec_flush_buffers) avcodec_flush_buffers = nullptr;
    decltype(&::av_packet_alloc) av_packet_alloc = nullptr;
    decltype(&::av_packet_free) av_packet_free = nullptr;
    decltype(&::av_frame_alloc) av_frame_alloc = nullptr;
    decltype(&::av_frame_free) av_frame_free = nullptr;
    decltype(&::av_get_bytes_per_sample) av_get_bytes_per_sample = nullptr;
    decltype(&::av_sample_fmt_is_planar) av_sample_fmt_is_planar = nullptr;

private:
    std::string _error;
};

}  // namespace engine
