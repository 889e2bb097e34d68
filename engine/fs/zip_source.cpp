#include "engine/fs/zip_source.h"

#include <algorithm>
#include <limits>

#include "engine/fs/file.h"
#include "engine/fs/memory_file_handle.h"

namespace engine::file {
namespace {

// minizip hands the "file name" given to unzOpen2_64 to the open function
// unchanged, so it carries the source itself.

// minizip asks the error test after a short read and otherwise takes the
// missing bytes as read: without a true answer a truncated archive would be
// parsed from stale bytes. So every stream remembers whether its last read
// came back short.
struct SourceStream {
    fileHandle* handle;
    bool lastReadShort = false;
};

SourceStream& streamOf(voidpf stream) { return *static_cast<SourceStream*>(stream); }

voidpf ZCALLBACK openSource(voidpf, const void* source, int) {
    fileHandle* handle = source ? openZipSourceFile(*static_cast<const ZipSource*>(source)) : nullptr;
    return handle ? new SourceStream{handle} : nullptr;
}

uLong ZCALLBACK readSource(voidpf, voidpf stream, void* buffer, uLong size) {
    const uLong block = std::min<uLong>(size, std::numeric_limits<uint32_t>::max());
    const uint32_t count = streamOf(stream).handle->read(buffer, static_cast<uint32_t>(block));
    streamOf(stream).lastReadShort = count != size;
    return count;
}

uLong ZCALLBACK writeSource(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK tellSource(voidpf, voidpf stream) {
    const uint32_t position = streamOf(stream).handle->tell();
    if (position == std::numeric_limits<uint32_t>::max())
        return static_cast<ZPOS64_T>(-1);
    return position;
}

long ZCALLBACK seekSource(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    // The handles take 32-bit offsets; a larger one cannot be reached.
    if (offset > std::numeric_limits<uint32_t>::max())
        return -1;
    return streamOf(stream).handle->seek(static_cast<uint32_t>(offset), origin) < 0 ? -1 : 0;
}

int ZCALLBACK closeSource(voidpf, voidpf stream) {
    SourceStream* source = static_cast<SourceStream*>(stream);
    const bool closed = source->handle->release();
    delete source;
    return closed ? 0 : -1;
}

int ZCALLBACK errorSource(voidpf, voidpf stream) { return streamOf(stream).lastReadShort ? 1 : 0; }

}  // namespace

fileHandle* openZipSourceFile(const ZipSource& source) {
    if (source.inMemory()) {
        if (source.size > FileHandleMemory::kMaxSize)
            return nullptr;
        return new FileHandleMemory(source.data, static_cast<uint32_t>(source.size), source.owner);
    }
    if (source.fileName.empty())
        return nullptr;
    return open(source.fileName, "rb", ReportError);
}

unzFile openZipReader(const ZipSource& source) {
    if (source.inMemory() && (source.size == 0 || source.size > FileHandleMemory::kMaxSize))
        return nullptr;
    zlib_filefunc64_def functions{};
    functions.zopen64_file = openSource;
    functions.zread_file = readSource;
    functions.zwrite_file = writeSource;
    functions.ztell64_file = tellSource;
    functions.zseek64_file = seekSource;
    functions.zclose_file = closeSource;
    functions.zerror_file = errorSource;
    functions.opaque = nullptr;
    return unzOpen2_64(&source, &functions);
}

}  // namespace engine::file
