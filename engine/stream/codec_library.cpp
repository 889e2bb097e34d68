#include "engine/stream/codec_library.h"

#include <dlfcn.h>

extern "C" {
#include <libavutil/version.h>
}

namespace engine {

std::string CodecLibrary::codecSoname() {
    return "libavcodec.so." + std::to_string(LIBAVCODEC_VERSION_MAJOR);
}

std::string CodecLibrary::utilSoname() {
    return "libavutil.so." + std::to_string(LIBAVUTIL_VERSION_MAJOR);
}

CodecLibrary::CodecLibrary() : CodecLibrary(utilSoname(), codecSoname()) {}

CodecLibrary::CodecLibrary(const std::string& utilSoname, const std::string& codecSoname) {
    _util = open(utilSoname);
    _codec = _util ? open(codecSoname) : nullptr;
    if (!_codec)
        return;
    find(_codec, "avcodec_find_decoder", avcodec_find_decoder);
    find(_codec, "avcodec_alloc_context3", avcodec_alloc_context3);
    find(_codec, "avcodec_open2", avcodec_open2);
    find(_codec, "avcodec_free_context", avcodec_free_context);
    find(_codec, "avcodec_send_packet", avcodec_send_packet);
    find(_codec, "avcodec_receive_frame", avcodec_receive_frame);
    find(_codec, "av_parser_init", av_parser_init);
    find(_codec, "av_parser_parse2", av_parser_parse2);
    find(_codec, "av_parser_close", av_parser_close);
    find(_codec, "av_packet_alloc", av_packet_alloc);
    find(_codec, "av_packet_free", av_packet_free);
    find(_util, "av_frame_alloc", av_frame_alloc);
    find(_util, "av_frame_free", av_frame_free);
    find(_util, "av_get_bytes_per_sample", av_get_bytes_per_sample);
    find(_util, "av_sample_fmt_is_planar", av_sample_fmt_is_planar);
}

CodecLibrary::~CodecLibrary() {
    // RTLD_NODELETE keeps the code mapped; closing only drops the count.
    if (_codec)
        dlclose(_codec);
    if (_util)
        dlclose(_util);
}

void* CodecLibrary::open(const std::string& soname) {
    void* library = dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!library) {
        const char* reason = dlerror();
        _error = soname + " could not be loaded: " + (reason ? reason : "unknown reason");
    }
    return library;
}

template <typename Function>
void CodecLibrary::find(void* library, const char* name, Function& slot) {
    slot = reinterpret_cast<Function>(dlsym(library, name));
    if (!slot && _error.empty())
        _error = std::string(name) + " is missing from the codec libraries";
}

}  // namespace engine
