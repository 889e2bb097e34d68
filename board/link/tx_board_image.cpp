// The board RAM on the board thread: loading it, formatting a board that
// says it was never used, handing the image to the accounting memory, and
// turning the memory's committed copies into record writes.
#include <algorithm>
#include <stdexcept>
#include <utility>

#include "board/link/tx_board.h"
#include "board/memory/x_memory.h"
#include "board/memory/x_memory_lock.h"
#include "engine/core/cabinet_keys.h"

namespace board {
namespace {

constexpr float kFormatShare = 0.5f;

}  // namespace

RamKey TX_Board::ramKey() const { return {_setup.keys.ramKeyWords, _serial.load()}; }

void TX_Board::handleImageChunk(std::span<const uint8_t> payload) {
    if (payload.empty()) {
        finishLoad();
        return;
    }
    if (payload.size() < 3)
        return;
    const size_t offset = size_t(payload[0]) | size_t(payload[1]) << 8;
    // The count never reaches past the record.
    const size_t count = std::min<size_t>(payload[2], payload.size() - 3);
    _ram.storeChunk(offset, payload.subspan(3, count));
    std::lock_guard hold(_mutex);
    float progress = float(std::min(offset + count, BoardRam::kSize)) / float(BoardRam::kSize);
    if (_format != Format::Formatted)
        progress *= kFormatShare;
    _loadProgress = progress;
}

void TX_Board::finishLoad() {
    std::lock_guard hold(_mutex);
    if (_loaded)
        return;  // the image is loaded once per thread life
    if (_format == Format::Unknown || _format == Format::Malformed)
        throw std::runtime_error("Game board did not say whether its RAM is formatted.");
    const RamKey key = ramKey();
    if (_format == Format::Formatted) {
        const std::span<const uint8_t> image = _ram.decipherAndPick(key);
        if (!_memory->isInitialised()) {
            XMemoryLock lock(*_memory, false);
            std::copy(image.begin(), image.end(), _memory->image());
        }
        imageReady();
        return;
    }
    // Formatting: every record of both banks, then register 1, whose answer
    // makes the image ready once all of them went out.
    const std::vector<RamRecordWrite> writes = _ram.format(key);
    for (const RamRecordWrite& write : writes)
        addImageWrite(write.offset, write.bytes, kFormatShare + float(write.offset) / float(2 * BoardRam::kSize));
    if (!_memory->isInitialised()) {
        XMemoryLock lock(*_memory, false);
        std::fill_n(_memory->image(), XMemory::kImageSize, 0);
    }
    _loadProgress = kFormatShare;
    const uint8_t formatted[1] = {1};
    addRegisterWrite(1, formatted, [this](const TX_BoardQuery&) { imageReady(); });
}

void TX_Board::imageReady() {
    std::lock_guard hold(_mutex);
    _loadProgress = 1;
    if (_memory->isInitialised()) {
        // The process already holds an accepted image, newer than anything
        // the board can have: it goes to the board instead of the RAM's.
        XMemoryLock lock(*_memory, false);
        std::vector<uint8_t> copy(_memory->image(), _memory->image() + XMemory::kImageSize);
        std::lock_guard waiting(_snapshotMutex);
        _snapshot = std::move(copy);
        _snapshotWaiting = true;
        _loaded = true;
    } else {
        _loaded = true;  // the check's committing release hands its image over
        // The door as the board's own inputs show it: this thread may not
        // ask the engine's key API, which is the main thread's.
        _loadedTouch = _memory->checkImage(engine::key_devices::cabinetKeyPressed(_inputWord, XMemory::kDoorKey));
    }
    _ready = true;
    _readySignal.emit();
}

std::optional<TouchRecord> TX_Board::takeLoadedTouch() {
    std::lock_guard hold(_mutex);
    return std::exchange(_loadedTouch, std::nullopt);
}

void TX_Board::takeSnapshot() {
    if (!_loaded)
        return;
    std::vector<uint8_t> image;
    {
        std::lock_guard hold(_snapshotMutex);
        if (!_snapshotWaiting)
            return;
        image.swap(_snapshot);
        _snapshotWaiting = false;
        _snapshotTaken = true;
    }
    for (const RamRecordWrite& write : _ram.commit(image, ramKey()))
        addImageWrite(write.offset, write.bytes);
    std::lock_guard hold(_snapshotMutex);
    _snapshotTaken = false;
}

}  // namespace board
