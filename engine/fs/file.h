#pragma once
// The file API every part of the program calls. Each call starts at the
// root file system, which consults its mounts last mounted first. Failures
// are reported by the result and, under the caller's error policy, by one
// log line; nothing here throws.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/log.h"
#include "engine/fs/file_handle.h"
#include "engine/fs/file_system.h"
#include "engine/fs/std_file_system.h"

namespace engine::file {

// Sets up the writable folder once (until free()) and mounts it on the root:
// with both names given, the per-user folder SDL derives from them (the
// current directory when SDL gives none); without names, "../data-ram/".
// False when SDL gave no folder for the names (no home, or the folder could
// not be made), its reason then in SDL_GetError: a caller that keeps its
// data only in that folder refuses to go on. A call that changes nothing
// (already set up) gives the result of the call that did.
bool init(const char* organisation, const char* application);
// The per-user folder SDL derives from the names ($XDG_DATA_HOME, else
// $HOME/.local/share, then the two names, with its trailing "/"), found
// without making anything; "" without either variable.
std::string preferenceFolderFor(const char* organisation, const char* application);
// init() for a start that must not make the writable folder (its disk is
// missing): `folder`, as preferenceFolderFor gave it, is mounted as it is.
void initWithoutMaking(const std::string& folder);
// Unmounts the writable file system; init() may run again afterwards.
void free();

void mount(FileSystem* fileSystem);
void unmount(FileSystem* fileSystem);

// The read-only host-folder file system over the current directory.
STDFileSystem& getRootFileSystem();
// The host-folder file system over the writable folder chosen by init().
STDFileSystem& getWritableFileSystem();

// Null, after "can't open file: %s" under the policy, when no file system opens it.
fileHandle* open(const std::string& name, const char* mode, ErrorPolicy policy);
// Returns false when closing failed; a null handle is ignored.
bool close(fileHandle* handle);
uint32_t read(fileHandle* handle, void* destination, uint32_t size);
uint32_t write(fileHandle* handle, const void* source, uint32_t size);
uint32_t size(fileHandle* handle);
int32_t seek(fileHandle* handle, uint32_t offset, int whence);
uint32_t tell(fileHandle* handle);
// Reads from the current position up to the handle's size into the buffer,
// which ends up holding exactly the bytes read. An empty file leaves the
// buffer alone and gives 0.
uint32_t read(fileHandle* handle, ByteBuffer& buffer);

// The whole file; on failure the buffer is empty and "can't read file: %s to
// buffer" is reported under the policy.
bool readFile(const std::string& name, ByteBuffer& buffer, ErrorPolicy policy);
// Replaces the file with the bytes, whole: on the host through the data
// folder's one replacement (replaced_file.h: a temporary file beside it,
// flushed, renamed over it, the folder flushed), so that neither a failed
// write nor a power cut leaves a half-written file behind (nor destroys the
// old one). Returns false, with what failed and the system's reason under
// the policy, on failure.
bool writeFile(const std::string& name, const ByteBuffer& buffer, ErrorPolicy policy);
bool writeFile(const std::string& name, const void* data, size_t size, ErrorPolicy policy);

// These take the caller's names as they are, without normalising them.
bool deleteFile(const std::string& name, ErrorPolicy policy);
bool rename(const std::string& source, const std::string& destination, ErrorPolicy policy);
bool makeDirectory(const std::string& name);
FileSystem::Status deleteDirectory(const std::string& name);

bool exists(const std::string& name);

}  // namespace engine::file
