#include "data/flat/storage_item.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <stdexcept>

#include "base/vek_params.h"
#include "data/flat/image_files.h"
#include "data/flat/sealed_file.h"
#include "engine/core/log.h"
#include "engine/fs/temporary_files.h"

namespace flat_memory {

namespace {

thread_local std::optional<std::chrono::milliseconds> imageWaitBound;

}  // namespace

void setImageWait(std::optional<std::chrono::milliseconds> bound) { imageWaitBound = bound; }

std::optional<std::chrono::milliseconds> imageWait() { return imageWaitBound; }

ImageBusy::ImageBusy(const std::string& name, std::chrono::milliseconds bound)
    : std::runtime_error("flat memory: another thread has held the image '" + name + "' for more than " +
                         std::to_string(bound.count()) + " ms (oxy.flat_memory.setLockWait sets how long to wait)") {}

ImageLock::ImageLock(StorageItem& item) : _item(item) {
    if (!imageWaitBound)
        _item._mutex.lock();
    else if (!_item._mutex.lockWithin(*imageWaitBound))
        throw ImageBusy(_item.name(), *imageWaitBound);
    _item._lockDepth.fetch_add(1, std::memory_order_relaxed);
}

namespace {

struct Registry {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<StorageItem>> images;
};

Registry& registry() {
    static Registry instance;
    return instance;
}

void requireAcceptableName(const std::string& name, const char* what) {
    if (!isAcceptableImageName(name))
        throw std::invalid_argument(std::string("bad ") + what + " name");
}

SaveResult reportFailure(SaveResult result) {
    if (!result.ok)
        engine::log::error(result.error);
    else if (!result.flushed)
        engine::log::warning("%s", result.error.c_str());
    return result;
}

// What lets a later load read a file that this one could not: a passing
// want of the process or the disk goes by itself, a file of the wrong owner,
// mode or kind must be mended first; a folder this process does not keep
// stays refused for the whole run.
std::string mendOfUnread(bool refused, int errorNumber) {
    if (refused)
        return "the data folder is not this process's for this run";
    switch (errorNumber) {
    case EIO: case EMFILE: case ENFILE: case ENOMEM: case EINTR: case EAGAIN:
        return "a load that reads it lets the image be saved again";
    default:
        return "the file must be mended (its owner, its mode, or a regular file in its place) before a load can "
               "read it and the image be saved";
    }
}

}  // namespace

// The rule of configuration names: a plain name inside its folder; and not
// one in the shape of a temporary file, which the start removes as a crash
// leftover.
bool isAcceptableImageName(std::string_view name) {
    return !name.empty() && base::VekParams::isAcceptableConfigName(name) && !engine::file::isTemporaryName(name);
}

std::shared_ptr<StorageItem> StorageItem::get(const std::string& name) {
    requireAcceptableName(name, "image");
    Registry& r = registry();
    std::lock_guard<std::mutex> hold(r.mutex);
    std::shared_ptr<StorageItem>& image = r.images[name];
    if (!image)
        image = std::make_shared<StorageItem>(name);
    return image;
}

StorageItem::StorageItem(std::string name) : _name(std::move(name)) { _data.reserve(kReservedImageSize); }

void StorageItem::growTo(size_t size) {
    if (size > kMaxImageSize)
        throw std::length_error("flat memory image passes 65535 bytes");
    if (size > _data.size())
        _data.resize(size, 0);
}

std::span<uint8_t> StorageItem::span(size_t begin, size_t end) {
    if (begin >= _data.size() || end > _data.size() || end < begin)
        throw std::out_of_range("flat memory value lies outside its image");
    return {_data.data() + begin, end - begin};
}

SaveResult StorageItem::save() {
    ImageLock hold(*this);
    if (!_unreadFile.empty())
        return reportFailure({false, "not saved over " + _name + ", which this process could not read (" +
                                         _unreadFile + "), so that what it holds is not replaced unseen: " +
                                         _unreadMend});
    const std::string_view bytes(reinterpret_cast<const char*>(_data.data()), _data.size());
    return reportFailure(image_files::replace(_name, bytes));
}

LoadResult StorageItem::load() {
    using script::private_file::ReadStatus;
    ImageLock hold(*this);
    std::string bytes;
    int errorNumber = 0;
    const std::string refused = image_files::readRefusal(_name);
    const ReadStatus read =
        refused.empty() ? image_files::readPrefix(_name, _data.size(), bytes, errorNumber) : ReadStatus::Failed;
    if (read == ReadStatus::Failed) {
        _unreadFile = refused.empty() ? script::private_file::readFailureText(errorNumber) : refused;
        _unreadMend = mendOfUnread(!refused.empty(), errorNumber);
        const std::string error = "can't read file " + _name + ": " + _unreadFile;
        engine::log::error(error);
        return {false, error};
    }
    _unreadFile.clear();
    if (bytes.empty())
        return {};
    std::memcpy(_data.data(), bytes.data(), bytes.size());
    std::fill(_data.begin() + static_cast<std::ptrdiff_t>(bytes.size()), _data.end(), 0);
    return {};
}

// The image's name, "-" and the side file's, which may together take the
// shape of a temporary file (".img" and "a.b1C2d3").
std::string StorageItem::sideFileName(const std::string& name) const {
    requireAcceptableName(name, "file");
    std::string fileName = _name + "-" + name;
    requireAcceptableName(fileName, "file");
    return fileName;
}

SaveResult StorageItem::saveFile(const std::string& name, std::string_view text, uint32_t key) {
    const std::string fileName = sideFileName(name);
    if (text.empty()) {
        // A file that could not be deleted is still what the next start
        // reads: the caller hears of it as of a failed write.
        ImageLock hold(*this);
        return reportFailure(image_files::remove(fileName));
    }
    // The sealing works on a copy of the caller's text; only the write
    // needs the image, so that it never interleaves with another write.
    const std::string sealed = sealText(text, key, currentSealedFileParams());
    ImageLock hold(*this);
    return reportFailure(image_files::replace(fileName, sealed));
}

std::string StorageItem::loadFile(const std::string& name, uint32_t key) const { return readFile(name, key).text; }

LoadedText StorageItem::readFile(const std::string& name, uint32_t key) const {
    const std::string fileName = sideFileName(name);
    // Files are replaced by renaming, so a read sees a whole old or new file.
    std::string file;
    if (const std::string refused = image_files::readRefusal(fileName); !refused.empty())
        return {false, {}, "can't read file: " + fileName + ": " + refused};
    switch (image_files::readWhole(fileName, kMaxSealedFile, file)) {
    case script::private_file::ReadStatus::Ok: break;
    case script::private_file::ReadStatus::Failed: return {false, {}, "can't read file: " + fileName};
    case script::private_file::ReadStatus::Missing:
    case script::private_file::ReadStatus::TooLarge: return {};
    }
    return {true, unsealText(file, key, currentSealedFileParams()).value_or(std::string()), {}};
}

}  // namespace flat_memory
