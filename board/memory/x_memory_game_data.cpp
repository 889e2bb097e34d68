// Game data: the current slot lives in the game region; every other slot in
// an enciphered file under "saves" that the slot table names.
#include <cstring>
#include <stdexcept>

#include "base/logging.h"
#include "board/memory/slot_file.h"
#include "board/memory/x_memory.h"
#include "board/memory/x_memory_lock.h"
#include "engine/core/rng.h"
#include "script/private_file.h"

namespace board {
namespace {

using namespace layout;

constexpr mode_t kSlotFileMode = 0600;
// The largest slot file: length, data, check word, padding.
constexpr size_t kMaxSlotFile = 2 + game::kDataBytes + 4 + 8;

std::string sizeError(size_t size) {
    return "game data size (" + std::to_string(size) + ") > memory size (" + std::to_string(game::kDataBytes) + ")";
}

}  // namespace

uint32_t XMemory::drawSlotWord() const {
    // Neither half is ever 0.
    const auto low = static_cast<uint32_t>(rng::randomInt(1, 65535));
    const auto high = static_cast<uint32_t>(rng::randomInt(1, 65535));
    return low | high << 16;
}

bool XMemory::saveFiles(uint16_t slot, uint32_t word, std::string_view data) {
    if (_savesFolder.empty())
        return true;
    using script::private_file::WriteResult;
    std::string error;
    try {
        switch (script::private_file::writeAtomically(_savesFolder, slot_file::fileName(slot, _slotParams),
                                                      slot_file::encode(data, word, _slotParams), kSlotFileMode,
                                                      &error)) {
        // The slot is in its file, which the image may now name: the image's
        // own save, which follows, flushes the same folder or says it could not.
        case WriteResult::Replaced:
        case WriteResult::ReplacedNotFlushed: return true;
        case WriteResult::Failed: break;
        }
    } catch (const std::exception& e) {
        error = e.what();
    }
    base::logging::logFormattedError("save error %s", error.c_str());
    return false;
}

void XMemory::setGameData(uint16_t slot, std::string_view data) {
    if (data.size() > game::kDataBytes)
        throw std::runtime_error(sizeError(data.size()));
    XMemoryLock hold(*this, true);
    if (refusedBeforeAcceptance())
        throw std::runtime_error("mem !init");
    uint8_t* image = _image.data();
    const uint16_t old = get<uint16_t>(image, kGame.at(game::kCurrentSlot));
    auto tableAt = [](size_t i) { return kGame.at(game::kSlotTable + 2 * i); };
    auto wordAt = [](size_t i) { return kGame.at(game::kSlotWords + 4 * i); };
    // Slot 0 is no slot: there is nothing to put away.
    if (slot != old && old != 0) {
        const std::string oldData(reinterpret_cast<const char*>(image + kGame.at(game::kCurrentData)),
                                  get<uint16_t>(image, kGame.at(game::kCurrentLength)));
        int oldEntry = -1, freeEntry = -1, slotEntry = -1;
        for (size_t i = 0; i < game::kSlotEntries; ++i) {
            const uint16_t number = get<uint16_t>(image, tableAt(i));
            if (number == old)
                oldEntry = static_cast<int>(i);
            if (number == 0 && freeEntry < 0)
                freeEntry = static_cast<int>(i);
            if (number == slot)
                slotEntry = static_cast<int>(i);
        }
        const int target = oldEntry >= 0 ? oldEntry : freeEntry;
        if (target < 0)
            throw std::runtime_error("game data: no free slot entry for slot " + std::to_string(old));
        // The file goes out before the image is stored. A crash in between
        // loses nothing: the stored image still holds `old` as its current
        // slot, and no stored entry names the file just written.
        const uint32_t word = drawSlotWord();
        if (!saveFiles(old, word, oldData))
            throw std::runtime_error("game data: the file of slot " + std::to_string(old) + " could not be written");
        _slots[old] = oldData;
        put<uint16_t>(image, tableAt(target), old);
        put<uint32_t>(image, wordAt(target), word);
        if (slotEntry >= 0)
            put<uint16_t>(image, tableAt(slotEntry), 0);
    }
    put<uint16_t>(image, kGame.at(game::kCurrentSlot), slot);
    put<uint16_t>(image, kGame.at(game::kCurrentLength), static_cast<uint16_t>(data.size()));
    std::memcpy(image + kGame.at(game::kCurrentData), data.data(), data.size());
    if (!hold.unlock())
        throw std::runtime_error("game data: the image could not be stored: " + _lastSaveError);
}

std::string XMemory::getGameData(uint16_t slot) {
    XMemoryLock hold(*this, true);
    const uint8_t* image = _image.data();
    if (slot == get<uint16_t>(image, kGame.at(game::kCurrentSlot)))
        return {reinterpret_cast<const char*>(image + kGame.at(game::kCurrentData)),
                get<uint16_t>(image, kGame.at(game::kCurrentLength))};
    const auto cached = _slots.find(slot);
    if (cached == _slots.end())
        return {};
    std::string data = cached->second;
    setGameData(slot, data);
    _slots.erase(slot);
    return data;
}

void XMemory::loadFiles(const std::string& savesFolder) {
    std::lock_guard hold(_mutex);
    _savesFolder = savesFolder;
    const uint8_t* image = _image.data();
    for (size_t i = 0; i < game::kSlotEntries; ++i) {
        const uint16_t slot = get<uint16_t>(image, kGame.at(game::kSlotTable + 2 * i));
        const uint32_t word = get<uint32_t>(image, kGame.at(game::kSlotWords + 4 * i));
        if (slot == 0 || word == 0)
            continue;
        std::string file;
        if (script::private_file::readBounded(savesFolder + slot_file::fileName(slot, _slotParams), kMaxSlotFile,
                                              file) != script::private_file::ReadStatus::Ok)
            continue;
        if (auto data = slot_file::decode(file, word, _slotParams))
            _slots[slot] = std::move(*data);
    }
}

}  // namespace board
