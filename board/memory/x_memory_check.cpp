// The load-time check of a freshly loaded image, the judgement of the image
// file in file mode, and the first-start clear.
#include <algorithm>
#include <cstring>

#include "base/logging.h"
#include "board/memory/adler32_from_zero.h"
#include "board/memory/error_states.h"
#include "board/memory/event_kinds.h"
#include "board/memory/x_memory.h"
#include "board/memory/x_memory_lock.h"

namespace board {
namespace {

using namespace layout;

template <typename T>
void putSetting(uint8_t* image, size_t at, T value) {
    put<T>(image, kSettings.at(at), value);
}

uint32_t actualSum(const uint8_t* image, const Region& region) {
    return adler32FromZero({image + region.offset, region.size});
}

}  // namespace

void XMemory::writeSettingsDefaults() {
    uint8_t* image = _image.data();
    std::memset(image + kSettings.offset, 0, kSettings.size + 4);
    image[kSettings.offset] = kSettings.format;
    putSetting<uint16_t>(image, settings::kSetting4, 500);
    putSetting<uint8_t>(image, settings::kDefaultsFlag, 1);
    putSetting<uint8_t>(image, settings::kMeterUnit, 2);
    putSetting<uint8_t>(image, settings::kUnreadByte69, 7);
    putSetting<uint16_t>(image, settings::kUnreadWord186, 100);
    constexpr uint16_t kValueList[settings::kValueListSize] = {1, 2, 5, 10, 20, 50, 100, 200};
    for (size_t i = 0; i < settings::kValueListSize; ++i)
        putSetting<uint16_t>(image, settings::kValueList + 2 * i, kValueList[i]);
    putSetting<uint8_t>(image, settings::kAcceptMark, 2);
    putSetting<uint16_t>(image, settings::kUnreadWord251, 100);
    putSetting<uint16_t>(image, settings::kUnreadWord253, 1);
    put<uint32_t>(image, kSettings.sum(), actualSum(image, kSettings));
}

void XMemory::resetRegion(const Region& region) {
    std::memset(_image.data() + region.offset, 0, region.size + 4);
    _image[region.offset] = region.format;
    put<uint32_t>(_image.data(), region.sum(), actualSum(_image.data(), region));
}

TouchRecord XMemory::checkImage(bool doorOpen) {
    XMemoryLock hold(*this, true);
    _checking = true;
    uint8_t* image = _image.data();

    // Every region is verified before any is reset: a region of an older
    // format is renewed only when it checks, and a region whose checksum
    // fails is damage whatever its format byte says. An all-zero image
    // checks (a zero region sums to zero) and is a first start.
    const bool blank = std::all_of(_image.begin(), _image.end(), [](uint8_t b) { return b == 0; });
    if (!checksumsMatch()) {
        _memoryError = {kErrorImageChecksum, "", 0};
        _checking = false;
        hold.unlock();
        return {};
    }
    if (image[kSettings.offset] == 0)
        writeSettingsDefaults();
    if (image[kCredit.offset] == 0)
        resetRegion(kCredit);
    if (image[kLog.offset] <= 1)
        resetRegion(kLog);
    if (image[kGame.offset] == 0)
        resetRegion(kGame);

    if (blank)
        ramClear();
    bool epoch = false;
    if (get<uint16_t>(image, kSettings.at(settings::kGameLayout)) != 1) {
        putSetting<uint16_t>(image, settings::kGameLayout, 1);
        resetRegion(kGame);
        startSession();
        epoch = true;
    } else if (get<uint16_t>(image, kLog.at(log::kEpochCount)) == 0) {
        startSession();
        epoch = true;
    }
    putSetting<uint8_t>(image, settings::kAcceptMark, 2);
    put<uint32_t>(image, kGame.at(game::kCheckWord), 0);
    _initialised = true;
    logPowerUp(!doorOpen);
    if (epoch)
        logEvent(event::kNewEpoch, kBuildNumber);
    _checking = false;

    const TouchRecord touch = touchCalibration();
    if (_imageFile) {
        // The prepared image is what a refused save goes back to, though the
        // file does not hold it yet: a refusal is no more than that (the
        // memory's error 1, logged by the save), and the first save that
        // works stores it with whatever was booked.
        for (const Region& region : kRegions)
            put<uint32_t>(image, region.sum(), actualSum(image, region));
        _stored = _image;
        _handOverDue = true;
    }
    hold.unlock();
    return touch;
}

TouchRecord XMemory::checkImageFile(bool doorOpen) {
    std::string problem;
    bool damaged = false;
    bool unreadable = false;
    {
        std::lock_guard hold(_mutex);
        // No save is under way yet: any temporary file is a crashed save's.
        _imageFile->removeStaleTemporaries();
        switch (_imageFile->load({_image.data(), _image.size()}, problem)) {
        case ImageFile::Load::Missing: break;  // the first start
        case ImageFile::Load::Damaged: damaged = true; break;
        case ImageFile::Load::Unreadable: unreadable = true; break;
        case ImageFile::Load::Loaded:
            // A stored image always holds its format bytes: zeros are a
            // file that lost its content, not a first start.
            if (std::all_of(_image.begin(), _image.end(), [](uint8_t b) { return b == 0; })) {
                problem = "all zeros";
                damaged = true;
            }
            _imageOnDisk = true;
            break;
        }
        _stored = _image;
    }
    if (unreadable) {
        // Not damage: the file may be good, and a start that can read it
        // takes it as it is. Until then it is never written over.
        setMemoryError(kErrorInternal, problem, 0);
        LOG_ERROR << "accounting image unreadable (" << problem << "), left in place; every booking refused";
        return {};
    }
    if (damaged) {
        setMemoryError(kErrorImageChecksum, _imageFile->path() + ": " + problem, 0);
    } else {
        const TouchRecord touch = checkImage(doorOpen);
        if (memoryError().code != kErrorImageChecksum)
            return touch;
        problem = "a region fails its checksum";
    }
    std::string error;
    const std::string aside = _imageFile->keepAside(error);
    if (aside.empty())
        LOG_ERROR << "accounting image damaged (" << problem << "), left in place; " << error;
    else
        LOG_ERROR << "accounting image damaged (" << problem << "), left in place and copied to " << aside;
    return {};
}

void XMemory::ramClear() {
    XMemoryLock hold(*this, true);
    uint8_t* image = _image.data();
    const uint32_t now = timeNow();
    const uint16_t clears = get<uint16_t>(image, kLog.at(log::kClearCount));
    put<uint32_t>(image, kLog.at(log::kClears + 4 * (clears % log::kClearSize)), now);
    put<uint16_t>(image, kLog.at(log::kClearCount), static_cast<uint16_t>(clears + 1));

    std::memset(image + kCredit.at(credit::kAdminBlock), 0, 2 * credit::kBlockBytes);
    for (size_t at : {credit::kCredit, credit::kBank, credit::kBonus, credit::kInsurance})
        put<uint32_t>(image, kCredit.at(at), 0);
    for (size_t i = 0; i < credit::kClearedWordCount; ++i)
        put<uint32_t>(image, kCredit.at(credit::kClearedWords + 4 * i), 0);
    for (size_t i = 0; i < credit::kCounterCount; ++i)
        put<uint32_t>(image, kCredit.at(credit::kCounters + 4 * i), 0);
    for (size_t i = 0; i < credit::kClearedShortCount; ++i)
        put<uint16_t>(image, kCredit.at(credit::kClearedShorts + 2 * i), 0);
    std::memset(image + kCredit.at(credit::kVltRecord), 0, credit::kVltRecordBytes);
    std::memset(image + kSettings.at(settings::kVltKey), 0, settings::kVltKeyBytes);
    std::memset(image + kGame.offset, 0, kGame.size + 4);

    const uint16_t epochs = get<uint16_t>(image, kLog.at(log::kEpochCount));
    if (epochs != 0) {
        const size_t newest = kLog.at(log::kEpochs + 8 * ((epochs + log::kEpochSize - 1) % log::kEpochSize));
        put<uint32_t>(image, newest, now);
        put<uint32_t>(image, newest + 4, 0);
    }
}

}  // namespace board
