#include "engine/fs/std_file_handle.h"

#include <SDL2/SDL_rwops.h>

#include <cstdint>
#include <limits>

namespace engine::file {

fileHandleSTD::fileHandleSTD(SDL_RWops* stream) : _stream(stream) {}

fileHandleSTD::~fileHandleSTD() {
    if (_stream)
        SDL_RWclose(_stream);
}

bool fileHandleSTD::release() {
    // SDL_RWclose frees the stream even when closing fails (a failed flush of
    // written data), so the stream is gone either way.
    const bool closed = !_stream || SDL_RWclose(_stream) == 0;
    _stream = nullptr;
    delete this;
    return closed;
}

uint32_t fileHandleSTD::read(void* destination, uint32_t size) {
    if (!destination || size == 0)
        return 0;
    return static_cast<uint32_t>(SDL_RWread(_stream, destination, 1, size));
}

uint32_t fileHandleSTD::write(const void* source, uint32_t size) {
    if (!source || size == 0)
        return 0;
    return static_cast<uint32_t>(SDL_RWwrite(_stream, source, 1, size));
}

uint32_t fileHandleSTD::getSize() {
    const Sint64 size = SDL_RWsize(_stream);
    if (size < 0)
        return 0;
    if (size > std::numeric_limits<uint32_t>::max())
        return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(size);
}

int32_t fileHandleSTD::seek(uint32_t offset, int whence) {
    if (whence != RW_SEEK_SET && whence != RW_SEEK_CUR && whence != RW_SEEK_END)
        return -1;
    const Sint64 position = SDL_RWseek(_stream, static_cast<Sint64>(offset), whence);
    // A position the result cannot carry is reported as a failure rather
    // than as a wrong (wrapped) position.
    if (position < 0 || position > std::numeric_limits<int32_t>::max())
        return -1;
    return static_cast<int32_t>(position);
}

uint32_t fileHandleSTD::tell() {
    const Sint64 position = SDL_RWtell(_stream);
    if (position < 0 || position > std::numeric_limits<uint32_t>::max())
        return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(position);
}

}  // namespace engine::file
