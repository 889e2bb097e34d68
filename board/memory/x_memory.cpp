// The lock, the hand-over at the outermost committing unlock, and where the
// image lives.
#include "board/memory/x_memory.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <stdexcept>

#include "base/logging.h"
#include "board/memory/adler32_from_zero.h"
#include "board/memory/error_states.h"
#include "board/memory/memory_board.h"
#include "board/memory/time_base.h"
#include "engine/fs/data_folder_hold.h"
#include "engine/fs/save_under_way.h"
#include "script/private_file.h"

namespace board {
namespace {

// The file-mode image inside the "saves" folder.
constexpr const char* kImageFileName = "accounting.img";
constexpr mode_t kSavesMode = 0700;

}  // namespace

XMemory::XMemory(MemoryClock clock) : _clock(std::move(clock)) { _lastHandOver = nowTick(); }

XMemory::~XMemory() = default;

XMemory& XMemory::instance() {
    static XMemory* memory = new XMemory();  // lives until exit: threads may reach it late
    return *memory;
}

uint32_t XMemory::nowTick() const {
    const uint32_t tick = _clock.tickMs();
    return tick == 0 ? 0xFFFFFFFF : tick;
}

uint32_t XMemory::timeNow() const { return toMemoryTime(_clock.unixSeconds()); }

int64_t XMemory::toUnixTime(uint32_t memoryTime) { return board::toUnixTime(memoryTime); }

void XMemory::lockMutex() {
    _mutex.lock();
    ++_depth;
}

bool XMemory::tryLockMutex() {
    if (!_mutex.try_lock())
        return false;
    ++_depth;
    return true;
}

void XMemory::releaseMutex() { _mutex.unlock(); }

namespace {

// The memory whose hand-over this thread is in, until its mutex is released.
// Per thread: once released, another thread may begin a hand-over of its own.
thread_local XMemory* handOverPending = nullptr;

}  // namespace

void XMemory::releaseHandOver() {
    if (handOverPending != this)
        return;
    handOverPending = nullptr;
    _mutex.unlock();
}

bool XMemory::checksumsMatch() const {
    return std::all_of(std::begin(layout::kRegions), std::end(layout::kRegions), [this](const layout::Region& r) {
        return adler32FromZero({_image.data() + r.offset, r.size}) == layout::get<uint32_t>(_image.data(), r.sum());
    });
}

bool XMemory::unlock(bool commit) {
    if (_depth < 1)
        throw std::runtime_error("mem unlock");
    if (_depth > 1 || !commit) {
        --_depth;
        releaseMutex();
        return true;
    }
    const uint32_t tick = nowTick();
    // Each region is summed once; only the log region, where the on-time
    // refresh writes, is summed again.
    std::array<uint32_t, 4> sums{};
    bool unchanged = true;
    for (size_t i = 0; i < sums.size(); ++i) {
        const layout::Region& r = layout::kRegions[i];
        sums[i] = adler32FromZero({_image.data() + r.offset, r.size});
        unchanged = unchanged && sums[i] == layout::get<uint32_t>(_image.data(), r.sum());
    }
    if (unchanged && !_handOverDue && tick - _lastHandOver < kHandOverMs) {
        --_depth;
        releaseMutex();
        return true;
    }
    // The start's image is tried at once; after a refusal, like any other,
    // at the next change or hand-over time, so that a failing disk is not
    // tried at every query.
    _handOverDue = false;
    updatePowerTime();
    updateSessionTime();
    _lastHandOver = nowTick();
    static_assert(layout::kRegions[2].offset == layout::kLog.offset);
    sums[2] = adler32FromZero({_image.data() + layout::kLog.offset, layout::kLog.size});
    for (size_t i = 0; i < sums.size(); ++i)
        layout::put<uint32_t>(_image.data(), layout::kRegions[i].sum(), sums[i]);
    --_depth;
    std::shared_ptr<XMemoryBoard> connected;
    {
        std::lock_guard guard(_boardMutex);
        connected = _board;
    }
    // In file mode the file stays the image's home with a board connected
    // too: the board gets a mirror of what the file holds, never an image the
    // file refused. A save that was not flushed leaves the image unaccepted
    // from now on, yet the file holds it: the board gets it too.
    const bool accepted = _initialised;
    const bool stored = !(_imageFile && accepted) || handOver();
    if (!connected || !stored) {
        releaseMutex();
        return stored;
    }
    if (!accepted) {
        releaseMutex();
        throw std::runtime_error("mem !init");
    }
    handOverPending = this;
    try {
        connected->memEncrypt(*this);
    } catch (...) {
        releaseHandOver();
        throw;
    }
    releaseHandOver();
    return true;
}

// File mode: the image goes to its file while the lock is still held, so
// that no later image can overtake it. When the file cannot be replaced the
// image goes back to what the file holds (or, before the start's image was
// ever stored, to what the start prepared): what a caller was told is booked
// is exactly what survives a crash. Such a refusal is the memory's error 1
// until the next save that works, which takes booking up again. When the
// file was replaced but not flushed, the booking stands as the file holds it
// (a stop, a kill or a crash finds it), and since only a power cut could
// still take it back, nothing more is booked on it (stopAfterUnflushedSave).
bool XMemory::handOver() {
    using script::private_file::WriteResult;
    std::string error;
    // Once an image is on disk, no booking is stored before the witness
    // names it; the very first image goes before its witness, so that a cut
    // between the two never leaves a witness of an image that was never
    // there.
    const bool witnessFirst = _imageOnDisk;
    WriteResult result = WriteResult::Failed;
    if (!witnessFirst || keepWitness(error)) {
        // The booking waits for its disk: a slow one is named.
        const engine::file::SaveUnderWay underWay(_imageFile->path());
        result = _imageFile->save({_image.data(), _image.size()}, error);
    }
    switch (result) {
    case WriteResult::Replaced:
        _stored = _image;
        _lastSaveError.clear();
        _imageOnDisk = true;
        if (_refusedSaveError) {
            _refusedSaveError = false;
            _memoryError = {};
            LOG_INFO << "save works again: " << _imageFile->path() << " stored, booking goes on";
        }
        break;
    case WriteResult::ReplacedNotFlushed:
        _stored = _image;
        _imageOnDisk = true;
        _refusedSaveError = false;
        stopAfterUnflushedSave(error);
        break;
    case WriteResult::Failed:
        _image = _stored;
        _lastSaveError = error;
        // Another error of the memory (a board's) is not hidden by a refusal.
        if (_memoryError.code == 0 || _refusedSaveError) {
            _memoryError = {kErrorInternal, error, 0};
            _refusedSaveError = true;
        }
        base::logging::logFormattedError("save error %s", error.c_str());
        return false;
    }
    if (!witnessFirst && !keepWitness(error)) {
        LOG_ERROR << error << ": a start that finds no image would take it for a first start; tried again before "
                  << "the next save";
    }
    return true;
}

void XMemory::stopAfterUnflushedSave(const std::string& error) {
    std::lock_guard hold(_mutex);
    _lastSaveError = error;
    _memoryError = {kErrorInternal, error, 0};
    _initialised = false;
    base::logging::logFormattedError("save not flushed %s; every booking refused until a restart", error.c_str());
}

bool XMemory::keepWitness(std::string& error) {
    if (!_witness)
        return true;
    const std::string content = MemoryWitness::contentFor(_imageFile->path(), memoryBegun());
    if (content == _witnessHolds)
        return true;
    std::string failure;
    script::private_file::WriteResult result;
    {
        // A booking waits for its witness as for its image: a slow disk is named.
        const engine::file::SaveUnderWay underWay(_witness->path());
        result = _witness->write(content, failure);
    }
    if (!script::private_file::inPlace(result)) {
        error = "the accounting memory's witness could not be written (" + failure + ")";
        return false;
    }
    if (result == script::private_file::WriteResult::ReplacedNotFlushed) {
        LOG_WARN << "the accounting memory's witness is written but not flushed (" << failure << ")";
    }
    _witnessHolds = content;
    return true;
}

int64_t XMemory::memoryBegun() const {
    const uint16_t clears = layout::get<uint16_t>(_image.data(), layout::kLog.at(layout::log::kClearCount));
    const size_t newest = (clears + layout::log::kClearSize - 1) % layout::log::kClearSize;
    return toUnixTime(layout::get<uint32_t>(_image.data(), layout::kLog.at(layout::log::kClears + 4 * newest)));
}

namespace {

std::string utcText(const std::string& unixSeconds) {
    char* end = nullptr;
    const time_t when = static_cast<time_t>(std::strtoll(unixSeconds.c_str(), &end, 10));
    std::tm parts{};
    char text[32];
    if (end == unixSeconds.c_str() || *end != 0 || !::gmtime_r(&when, &parts) ||
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &parts) == 0)
        return "at a time it does not say";
    return text;
}

}  // namespace

void XMemory::refuseMissingImage(const std::string& imagePath, const MemoryWitness::Reading& witnessed) {
    const std::string text =
        "accounting image missing (" + imagePath + "): " +
        (witnessed.says == MemoryWitness::Says::Here
             ? "the witness " + _witness->path() + " says a memory begun " + utcText(witnessed.text) + " was kept there"
             : "its witness cannot be read (" + witnessed.text + "), so this is not taken for a first start");
    setMemoryError(kErrorInternal, text, 0);
    LOG_ERROR << text << "; nothing written, every booking refused. Mount the data folder's disk (or put the image "
              << "back) and restart; to start a new memory on purpose, remove " << _witness->path() << " and restart";
}

std::string XMemory::imagePathIn(const std::string& savesFolder) { return savesFolder + kImageFileName; }

TouchRecord XMemory::openStorage(const std::string& savesFolder, const base::SlotFileParams& params, bool doorOpen,
                                 const std::string& witnessFile) {
    const std::string imagePath = imagePathIn(savesFolder);
    // The image, its witness and the slot files of a data folder that
    // another process keeps are neither read nor written here (a folder
    // whose disk is missing is the witness's to tell, below).
    if (engine::file::dataFolderHold().hold != engine::file::DataFolderHold::Absent) {
        if (std::string why = engine::file::dataFolderHoldRefusal(savesFolder); !why.empty()) {
            // The start has logged why; the memory's error tells the scripts.
            setMemoryError(kErrorInternal, std::move(why), 0);
            return {};
        }
    }
    MemoryWitness::Reading witnessed;
    {
        std::lock_guard hold(_mutex);
        _witness = witnessFile.empty() ? nullptr : std::make_unique<MemoryWitness>(witnessFile);
        if (_witness)
            witnessed = _witness->read(imagePath);
        _witnessHolds = witnessed.content;
        _imageOnDisk = false;
    }
    // Before the saves folder is made: nothing is written under a mount
    // point whose disk is not there.
    if (witnessedImageMissing(witnessed, imagePath)) {
        refuseMissingImage(imagePath, witnessed);
        return {};
    }
    std::string error;
    if (!script::private_file::ensureFolder(savesFolder, kSavesMode, &error))
        throw std::runtime_error("saves folder " + savesFolder + ": " + error);
    {
        std::lock_guard hold(_mutex);
        _slotParams = params;
        _imageFile = std::make_unique<ImageFile>(savesFolder, kImageFileName);
    }
    const TouchRecord touch = checkImageFile(doorOpen);
    loadFiles(savesFolder);
    return touch;
}

void XMemory::setBoard(std::shared_ptr<XMemoryBoard> board) {
    std::lock_guard guard(_boardMutex);
    _board = std::move(board);
}

bool XMemory::hasBoard() const {
    std::lock_guard guard(_boardMutex);
    return _board != nullptr;
}

uint8_t XMemory::getMode() const {
    const bool local = _localServer;
    if (!hasBoard())
        return local ? 1 : 0;
    return local ? 2 : 3;
}

std::string XMemory::lastSaveError() const {
    std::lock_guard hold(_mutex);
    return _lastSaveError;
}

// An image that is not accepted (never checked, damaged, or not stored) is
// read but never changed: a change would be lost at the next start, or would
// hide the damage from the attendant.
bool XMemory::refusedBeforeAcceptance() const { return !_checking && !_initialised; }

void XMemory::setMemoryError(uint8_t code, std::string text, int32_t value) {
    std::lock_guard hold(_mutex);
    _memoryError = {code, std::move(text), value};
}

bool XMemory::hasMemoryError() const {
    std::lock_guard hold(_mutex);
    return _memoryError.code != 0;
}

MemoryError XMemory::memoryError() const {
    std::lock_guard hold(_mutex);
    return _memoryError;
}

}  // namespace board
