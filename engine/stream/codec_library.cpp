/*
 * Opens FFmpeg's two libraries at run time and fills one function pointer per function used.
 * Opening and lookup both report through _error, and its being empty is what ready() tests, so the
 * pointers may be called only after ready() has returned true.
 */
#include "engine/stream/codec_library.h"

extern "C" {
#include <libavutil/version.h>
}

#include "engine/core/run_time_library.h"

namespace engine {

// The major version comes from the headers at compile time, because struct layouts can change
// between majors: a major of 60 gives "libavcodec.so.60".
std::string CodecLibrary::codecSoname() {
    return "libavcodec.so." + std::to_string(LIBAVCODEC_VERSION_MAJOR);
}

std::string CodecLibrary::utilSoname() {
    return "libavutil.so." + std::to_string(LIBAVUTIL_VERSION_MAJOR);
}

CodecLibrary::CodecLibrary() : CodecLibrary(utilSoname(), codecSoname()) {}

CodecLibrary::CodecLibrary(const std::string& utilSoname, const std::string& codecSoname) {
    // The utility library comes first because the codec library depends on it. If it fails, the
    // codec library is not tried, and _error keeps the first reason.
    void* util = run_time_library::open(utilSoname, _error);
    void* codec = util ? run_time_library::open(codecSoname, _error) : nullptr;
    if (!codec)
        return;
    // The slot is taken by its own pointer type. Here codecSoname is the constructor's parameter,
    // not the static function, so an error names the library that was asked for.
    const auto fromCodec = [&](const char* name, auto& slot) {
        return run_time_library::resolve(codec, name, slot, codecSoname, _error);
    };
    const auto fromUtil = [&](const char* name, auto& slot) {
        return run_time_library::resolve(util, name, slot, utilSoname, _error);
    };
    // The first function missing stops the lookup and says why in _error.
    static_cast<void>(fromCodec("avcodec_find_decoder", avcodec_find_decoder) &&
                      fromCodec("avcodec_alloc_context3", avcodec_alloc_context3) &&
                      fromCodec("avcodec_open2", avcodec_open2) &&
                      fromCodec("avcodec_free_context", avcodec_free_context) &&
                      fromCodec("avcodec_send_packet", avcodec_send_packet) &&
                      fromCodec("avcodec_receive_frame", avcodec_receive_frame) &&
                      fromCodec("avcodec_flush_buffers", avcodec_flush_buffers) &&
                      fromCodec("av_packet_alloc", av_packet_alloc) &&
                      fromCodec("av_packet_free", av_packet_free) &&
                      fromUtil("av_frame_alloc", av_frame_alloc) &&
                      fromUtil("av_frame_free", av_frame_free) &&
                      fromUtil("av_get_bytes_per_sample", av_get_bytes_per_sample) &&
                      fromUtil("av_sample_fmt_is_planar", av_sample_fmt_is_planar));
}

}  // namespace engine
