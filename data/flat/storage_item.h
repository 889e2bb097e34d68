#pragma once
// Flat-memory images: named byte arrays, one per name in the process, shared
// by every script world (the main world and the script threads) and kept
// until the process ends, so that a restarted world finds its bytes again.
//
// Every access to an image's bytes holds its lock (ImageLock), a recursive
// mutex with a depth count that serves waiting threads in turn: the holder
// of the outermost hold is the one that reports the image's changes
// (ItemRoot::lock). The bytes only grow, under the lock, so a span that was
// inside the image stays inside it.
//
// Lock order: a script's LOCK holds an image lock while the script runs, and
// that script may take the store lock of the shared structures
// (oxy.share.lock); code that holds the shared structures' store lock must
// not wait for an image lock. Scripts that hold two images' locks at once
// (a LOCK inside another image's LOCK) must nest them in the same order on
// every thread. Nothing here takes any other lock while it holds an image
// lock, and the registry lock is held only to find an image.
//
// A thread may bound its wait for an image lock (the main world's thread
// does, so that a script thread looping under LOCK cannot stop its frames):
// past the bound its access fails with ImageBusy and changes nothing. Other
// threads wait as long as it takes.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "data/flat/fair_recursive_mutex.h"

namespace flat_memory {

// Offsets into an image are 16 bits wide.
inline constexpr size_t kMaxImageSize = 65535;
// Room reserved at creation, so that start-up layouts do not reallocate.
inline constexpr size_t kReservedImageSize = 32768;

// What a save reports: ok, or why the file could not be written. A file
// replaced whose folder could not be flushed is ok (every later read and
// start finds it), not flushed, and `error` says why.
struct SaveResult {
    bool ok = true;
    std::string error;
    bool flushed = true;
};

// What a load reports: ok (the file read, or no file yet), or why the file
// could not be read.
struct LoadResult {
    bool ok = true;
    std::string error;
};

// What a read of a side file gives: its text (empty when there is no valid
// file), or not ok with why the file could not be read.
struct LoadedText {
    bool ok = true;
    std::string text;
    std::string error;
};

class StorageItem {
public:
    // The image of the name, made empty on first request. The name must be a
    // plain file name (isAcceptableImageName); std::invalid_argument otherwise.
    static std::shared_ptr<StorageItem> get(const std::string& name);

    explicit StorageItem(std::string name);
    StorageItem(const StorageItem&) = delete;
    StorageItem& operator=(const StorageItem&) = delete;

    const std::string& name() const { return _name; }

    // --- for holders of the lock (ImageLock) only.
    size_t size() const { return _data.size(); }
    // Grows the image with zero bytes to `size` (never shrinks it).
    void growTo(size_t size);
    // The bytes [begin, end); std::out_of_range unless begin < size() and
    // end <= size() (an empty span at or past the end is refused too).
    std::span<uint8_t> span(size_t begin, size_t end);
    bool isDirty() const { return _dirty; }
    void setDirty() { _dirty = true; }
    void clearDirty() { _dirty = false; }
    int32_t lockDepth() const { return _lockDepth.load(std::memory_order_relaxed); }

    // --- files in the data folder (image_files.h); each takes the lock.

    // Replaces the file named by the image with all of its bytes: either the
    // old or the new file survives a crash. A failure is logged and reported.
    // Refused while the last load could not read the file: what it holds
    // would be lost under an image that never saw it.
    SaveResult save();
    // Reads that file into the image, cut or zero-filled to the image's size;
    // a missing or empty file changes nothing (ok). A file that could not be
    // opened or read changes nothing either, and is logged and reported;
    // saves stay refused until a later load reads the file or finds none.
    // Neither touches the dirty flag.
    LoadResult load();

    // Sealed side files (sealed_file.h), named by the image name, "-" and the
    // given name. An empty text deletes the file. std::invalid_argument for a
    // name that is not a plain file name, std::length_error for a text above
    // kMaxSealedText.
    SaveResult saveFile(const std::string& name, std::string_view text, uint32_t key);
    // The text, or empty when the file is missing or fails any check.
    std::string loadFile(const std::string& name, uint32_t key) const;
    // loadFile, telling a file that is there but could not be read (a disk
    // fault) from one that is missing, so that it is not taken for empty
    // and saved over.
    LoadedText readFile(const std::string& name, uint32_t key) const;

private:
    friend class ImageLock;

    // The file name of a side file; std::invalid_argument as saveFile says.
    std::string sideFileName(const std::string& name) const;

    const std::string _name;
    std::vector<uint8_t> _data;
    FairRecursiveMutex _mutex;
    std::atomic<int32_t> _lockDepth{0};
    bool _dirty = false;
    std::string _unreadFile;  // why the last load could not read the file; empty when it could
    std::string _unreadMend;  // what would let a load read it, for the refused save's text
};

// The calling thread's bound on its wait for an image lock; none (the
// default): it waits as long as it takes.
void setImageWait(std::optional<std::chrono::milliseconds> bound);
std::optional<std::chrono::milliseconds> imageWait();

// The failure of an access whose thread waited its bound for the image.
class ImageBusy : public std::runtime_error {
public:
    ImageBusy(const std::string& name, std::chrono::milliseconds bound);
};

// The scoped hold on an image's bytes; one thread may nest holds. Throws
// ImageBusy when the thread's bound passes first.
class ImageLock {
public:
    explicit ImageLock(StorageItem& item);
    ~ImageLock() {
        _item._lockDepth.fetch_sub(1, std::memory_order_relaxed);
        _item._mutex.unlock();
    }
    ImageLock(const ImageLock&) = delete;
    ImageLock& operator=(const ImageLock&) = delete;

private:
    StorageItem& _item;
};

// Image and side-file names reach the data folder unchanged, so they must
// name a file in it: no "/", "\", ".." or zero byte, not empty, and not in
// the shape of a temporary file (engine/fs/temporary_files.h).
bool isAcceptableImageName(std::string_view name);

}  // namespace flat_memory
