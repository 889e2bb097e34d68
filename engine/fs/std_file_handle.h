#pragma once
// A host file opened by the host-folder file system.
#include "engine/fs/file_handle.h"

struct SDL_RWops;

namespace engine::file {

class fileHandleSTD : public fileHandle {
public:
    // Takes ownership of the stream.
    explicit fileHandleSTD(SDL_RWops* stream);

    bool release() override;
    uint32_t read(void* destination, uint32_t size) override;
    uint32_t write(const void* source, uint32_t size) override;
    // 0 when the stream cannot tell its size.
    uint32_t getSize() override;
    // The offset is unsigned: a seek from the current position or from the
    // end never moves backwards.
    int32_t seek(uint32_t offset, int whence) override;
    uint32_t tell() override;

protected:
    // Closes a stream that was never released, so that no descriptor leaks.
    ~fileHandleSTD() override;

private:
    SDL_RWops* _stream;
};

}  // namespace engine::file
