#pragma once
// Path text helpers. Paths use "/" as the separator; a backslash is accepted
// as an alternative on input. Nothing here touches the file system.
#include <cstddef>
#include <string>

namespace engine::path {

// Size of the path buffers that the file system layers pass around.
inline constexpr size_t kBufferSize = 512;
// The longest path text that fits such a buffer with its terminator.
inline constexpr size_t kMaxLength = kBufferSize - 1;

// Rewrites a path into the engine's canonical form:
//  - a leading "/" or backslash becomes "/" and is kept;
//  - backslashes become "/", separators never double;
//  - "<segment>/../" removes the segment before it (the test looks only at
//    the two characters before the separator, so "yz../" counts as "..");
//  - ":" is copied with the two characters after it untouched, so a scheme
//    such as "rom://" keeps its double slash;
//  - "." segments and a trailing ".." without a separator stay as written.
// dst must hold kBufferSize bytes; a result longer than kMaxLength
// characters is cut there. src may be the same buffer as dst (the result
// is never longer than the source). A null src gives an empty result.
void normalize(const char* src, char* dst);

// The same with an explicit destination size (at least 1). Returns false
// when the result had to be cut to fit; dst is NUL-terminated either way.
bool normalize(const char* src, char* dst, size_t dstSize);

// The same, returned as a string of any length.
std::string normalizeToString(const std::string& src);

// folder = everything up to and including the last "/" or backslash (empty
// when there is none), file = the rest. Returns false, leaving both outputs
// empty, when a part does not fit its buffer (sizes include the terminator)
// or an output is missing. The outputs must not overlap path.
bool split(const char* path, char* folder, size_t folderSize, char* file, size_t fileSize);
template <size_t FolderSize, size_t FileSize>
bool split(const char* path, char (&folder)[FolderSize], char (&file)[FileSize]) {
    return split(path, folder, FolderSize, file, FileSize);
}

// Splits at the last "." anywhere in the text (a dot in a folder part
// counts too): base = the text before it, ext = the dot and the rest.
// Without a dot base is the whole text and ext is empty. Returns false,
// leaving both outputs empty, when a part does not fit its buffer or an
// output is missing. The outputs must not overlap name.
bool splitExt(const char* name, char* base, size_t baseSize, char* ext, size_t extSize);
template <size_t BaseSize, size_t ExtSize>
bool splitExt(const char* name, char (&base)[BaseSize], char (&ext)[ExtSize]) {
    return splitExt(name, base, BaseSize, ext, ExtSize);
}

// The part after the last "/" or backslash; the whole text when there is none.
std::string extractFileName(const std::string& path);
// The part up to and including the last "/" or backslash; empty when there is none.
std::string extractFolder(const std::string& path);
// The part after the last "." (without the dot); empty when there is no dot.
std::string extractFileExt(const std::string& path);
// The part before the last "."; the whole text when there is no dot.
std::string withoutExtension(const std::string& path);

}  // namespace engine::path
