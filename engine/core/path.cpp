#include "engine/core/path.h"

#include <cstring>

namespace engine::path {

namespace {

bool isSeparator(char c) { return c == '/' || c == '\\'; }

// Normalises src (srcLength characters) into out, which must hold
// srcLength + 1 bytes: every step appends at most as many characters as it
// consumes, so the result is never longer than the source. Each source
// character is read before the position it may be written to, which makes
// out == src safe. Returns the result's length.
size_t normalizeInto(const char* src, size_t srcLength, char* out) {
    size_t read = 0;
    size_t written = 0;
    if (srcLength > 0 && isSeparator(src[0])) {
        out[written++] = '/';
        read = 1;
    }
    // The leading "/" lies outside the working area: no step may remove it.
    char* const area = out + written;
    size_t n = 0;

    while (read < srcLength) {
        const char c = src[read++];
        if (c == ':') {
            // A scheme or drive colon keeps the two characters after it as written.
            area[n++] = ':';
            for (int i = 0; i < 2 && read < srcLength; ++i)
                area[n++] = src[read++];
            continue;
        }
        if (!isSeparator(c)) {
            area[n++] = c;
            continue;
        }
        const char p = n >= 1 ? area[n - 1] : '/';
        const char q = n >= 2 ? area[n - 2] : '/';
        if (p == '.' && q == '.' && n > 2) {
            // Parent step: drop the dots and the character before them, then
            // the rest of the segment they followed.
            n -= 3;
            while (n > 0 && area[n - 1] != '/')
                --n;
        } else if (p != '/') {
            area[n++] = '/';
        }
        // Otherwise the separator would double (or open the area): dropped.
    }
    area[n] = '\0';
    return written + n;
}

// Copies text of a known length into a buffer of bufferSize bytes.
bool copyPart(const char* text, size_t length, char* buffer, size_t bufferSize) {
    if (length >= bufferSize)
        return false;
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
    return true;
}

// Writes the two parts of a split, or leaves both outputs empty when either
// does not fit, so that a caller never works on a cut path.
bool writeParts(const char* text, size_t firstLength, size_t totalLength, char* first,
                size_t firstSize, char* second, size_t secondSize) {
    const bool firstUsable = first != nullptr && firstSize > 0;
    const bool secondUsable = second != nullptr && secondSize > 0;
    if (firstUsable && secondUsable && firstLength < firstSize &&
        totalLength - firstLength < secondSize) {
        copyPart(text, firstLength, first, firstSize);
        copyPart(text + firstLength, totalLength - firstLength, second, secondSize);
        return true;
    }
    if (firstUsable)
        first[0] = '\0';
    if (secondUsable)
        second[0] = '\0';
    return false;
}

size_t lastSeparator(const std::string& text) { return text.find_last_of("/\\"); }

}  // namespace

void normalize(const char* src, char* dst) { normalize(src, dst, kBufferSize); }

bool normalize(const char* src, char* dst, size_t dstSize) {
    if (dst == nullptr || dstSize == 0)
        return false;
    if (src == nullptr) {
        dst[0] = '\0';
        return true;
    }
    const size_t length = std::strlen(src);
    if (length < dstSize) {
        normalizeInto(src, length, dst);
        return true;
    }
    // The source may not fit, but its normalised form may: work on the
    // whole text and cut only the result.
    std::string work(length + 1, '\0');
    const size_t resultLength = normalizeInto(src, length, work.data());
    if (copyPart(work.data(), resultLength, dst, dstSize))
        return true;
    copyPart(work.data(), dstSize - 1, dst, dstSize);
    return false;
}

std::string normalizeToString(const std::string& src) {
    std::string result(src.size() + 1, '\0');
    result.resize(normalizeInto(src.c_str(), std::strlen(src.c_str()), result.data()));
    return result;
}

bool split(const char* path, char* folder, size_t folderSize, char* file, size_t fileSize) {
    if (path == nullptr)
        path = "";
    const size_t length = std::strlen(path);
    size_t folderLength = 0;
    for (size_t i = length; i > 0; --i) {
        if (isSeparator(path[i - 1])) {
            folderLength = i;
            break;
        }
    }
    return writeParts(path, folderLength, length, folder, folderSize, file, fileSize);
}

bool splitExt(const char* name, char* base, size_t baseSize, char* ext, size_t extSize) {
    if (name == nullptr)
        name = "";
    const size_t length = std::strlen(name);
    const char* dot = std::strrchr(name, '.');
    const size_t baseLength = dot ? size_t(dot - name) : length;
    return writeParts(name, baseLength, length, base, baseSize, ext, extSize);
}

std::string extractFileName(const std::string& path) {
    const size_t at = lastSeparator(path);
    return at == std::string::npos ? path : path.substr(at + 1);
}

std::string extractFolder(const std::string& path) {
    const size_t at = lastSeparator(path);
    return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}

std::string extractFileExt(const std::string& path) {
    const size_t at = path.rfind('.');
    return at == std::string::npos ? std::string() : path.substr(at + 1);
}

std::string withoutExtension(const std::string& path) {
    const size_t at = path.rfind('.');
    return at == std::string::npos ? path : path.substr(0, at);
}

}  // namespace engine::path
