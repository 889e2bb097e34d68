#pragma once
// The accounting memory: one packed image of 11,774 bytes that holds every
// persistent money and event figure of the cabinet (settings, credit,
// meters, logs, game data), changed only under one recursive lock. The
// outermost committing unlock checksums the four regions and, when the image
// changed or 10 s have passed since the last hand-over, refreshes the
// on-time logs and hands the image over: in file mode to the image file
// and then, as a mirror, to a connected game board; otherwise to the board
// (XMemoryBoard), so that nothing booked is lost on a crash or a power cut.
//
// The process has one, XMemory::instance(); tests make their own.
#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/params_settings.h"
#include "base/version.h"
#include "board/memory/credit_from.h"
#include "board/memory/image_file.h"
#include "board/memory/memory_clock.h"
#include "board/memory/memory_layout.h"
#include "board/memory/memory_witness.h"

namespace board {

class XMemoryBoard;

// The error the scripts see before the active error states.
struct MemoryError {
    uint8_t code = 0;  // 0: none
    std::string text;
    int32_t value = 0;
};

// One entry of the event ring or the error log, as scripts list them.
struct LogEntry {
    uint32_t number = 0;   // order of writing, from 1
    int64_t unixTime = 0;  // the stored time plus the time base
    uint8_t kind = 0;      // event kind or error code
    int64_t value = 0;     // unsigned for events, signed for errors
};

// One line of the meter report of a block.
struct MeterEntry {
    const char* name;
    uint32_t value;
    std::optional<uint32_t> count;
    std::optional<int64_t> unixTime;
};

enum class MeterBlock { Admin, Owner };

// The open kiosk transfer as the image keeps it.
struct VltRecord {
    uint8_t pendingFrom = 0;
    int32_t sequence = 0;     // even while no transfer is open, odd while one is
    uint32_t pendingIn = 0;   // 0 for none
    uint32_t pendingOut = 0;  // 0 for none, 0xFFFFFFFF for all credit
    bool operator==(const VltRecord&) const = default;
};
using VltKey = std::array<uint16_t, 4>;

// The lifetime totals and the pulse counts still to go out.
struct LifetimeMeters {
    uint32_t eepromIn, eepromOut, jackpotIn, jackpotOut, meterLeftIn, meterLeftOut;
};

// The stored touch calibration.
struct TouchRecord {
    float x_min = 0, x_max = 0, y_min = 0, y_max = 0;
    bool swapped = false;
    bool operator==(const TouchRecord&) const = default;
};

// A settings place: `bits` bits from bit `shift` of the uint8 or uint16 at
// settings offset `offset` (`wide`).
struct SettingField {
    size_t offset;
    bool wide;
    uint8_t shift;
    uint8_t bits;
};

class XMemory {
public:
    static constexpr size_t kImageSize = layout::kImageSize;
    static constexpr uint32_t kCreditCeiling = 0x6FFFFFFF;
    static constexpr uint32_t kHandOverMs = 10000;
    // The build an epoch begins under (event::kNewEpoch) is the process's own.
    static constexpr uint32_t kBuildNumber = base::kBuildNumber;
    static constexpr int kDoorKey = 1632;  // ZGB2_DOOR

    explicit XMemory(MemoryClock clock = MemoryClock::system());
    ~XMemory();
    XMemory(const XMemory&) = delete;
    XMemory& operator=(const XMemory&) = delete;

    // The process-wide memory, made on first use; the host's service list
    // starts it (memory_service.h).
    static XMemory& instance();

    // --- the lock (XMemoryLock is the way to hold it) -----------------------
    void lockMutex();
    bool tryLockMutex();
    // Releases one hold. Throws "mem unlock" without a hold. The outermost
    // committing release checksums and hands the image over (see above);
    // with a board connected and the image never accepted it releases and
    // throws "mem !init". Returns false when the file-mode image could not
    // be stored: the image is then put back as it was stored last and the
    // error is logged and kept in lastSaveError(). A file replaced but not
    // flushed is stored (true): see stopAfterUnflushedSave.
    bool unlock(bool commit);
    // For the board's memEncrypt: releases the mutex held over the hand-over.
    void releaseHandOver();
    int lockDepth() const { return _depth; }

    // The bytes, to be read and changed only while the lock is held.
    uint8_t* image() { return _image.data(); }
    const uint8_t* image() const { return _image.data(); }

    // --- the image's home ----------------------------------------------------
    // File mode: loads the image file from the folder (ending in "/"),
    // checks the image with the door state given (checkImage) and reads the
    // slot files under the key material given; returns the check's touch
    // record. Throws std::runtime_error when the folder cannot be made.
    // With a witness file (memory_witness.h; "" for none), an image that is
    // missing where the witness names it, or where a witness cannot be
    // read, is memory error 1 and nothing is written: not a first start.
    // The witness is written once the image is stored.
    // A data folder that another process keeps (data_folder_hold.h) is
    // memory error 1 with its reason, nothing of it read.
    TouchRecord openStorage(const std::string& savesFolder, const base::SlotFileParams& params, bool doorOpen = false,
                            const std::string& witnessFile = {});
    // The file-mode image's path in the saves folder (ending in "/").
    static std::string imagePathIn(const std::string& savesFolder);
    // The board connects itself (null disconnects). The board must outlive
    // its connection.
    void setBoard(std::shared_ptr<XMemoryBoard> board);
    bool hasBoard() const;
    // 0 no board, localServer false; 1 no board, localServer; 2 board,
    // localServer; 3 board, no localServer.
    uint8_t getMode() const;
    // The `localServer` setting, which the kiosk credit's service reads
    // once at its start; false until then.
    void setLocalServer(bool local) { _localServer = local; }
    // Why the last file-mode store failed; empty after a successful one.
    std::string lastSaveError() const;

    // --- load ----------------------------------------------------------------
    // Validates and prepares a freshly loaded image (x_memory_check.cpp). The
    // door state at the check decides the power-up event (open:
    // event::kPowerUpDoorOpen, closed: event::kPowerUpDoorClosed); returns
    // the stored touch calibration for the caller to apply on the main
    // thread (all zeros: none stored, or the image did not check).
    // A region that fails its checksum is damage (memory error 33): the image
    // stays as loaded and unaccepted, and every change is refused.
    TouchRecord checkImage(bool doorOpen = false);
    bool isInitialised() const { return _initialised; }
    void setMemoryError(uint8_t code, std::string text, int32_t value);
    bool hasMemoryError() const;
    MemoryError memoryError() const;

    // --- time ----------------------------------------------------------------
    uint32_t timeNow() const;
    static int64_t toUnixTime(uint32_t memoryTime);

    // --- events, error states, small logs ------------------------------------
    void logEvent(uint8_t kind, uint32_t value);
    void setErrorState(uint8_t code, int32_t value);
    void clearErrorState(uint8_t code);
    bool isErrorState(uint8_t code) const;
    bool hasErrorState() const;
    void clearErrorStates();
    // The active codes, longest active first.
    std::vector<uint8_t> activeErrorStates() const;
    // The code scripts are told: the memory error first, else the oldest
    // active state; nothing when neither.
    std::optional<uint8_t> reportedError() const;
    void logPowerUp(bool doorClosed);
    void updatePowerTime();
    void startSession();
    void updateSessionTime();
    void logJackpot(uint32_t amount);
    // Oldest first, numbered from 1.
    std::vector<LogEntry> eventLog();
    std::vector<LogEntry> errorLog();

    // --- credits and meters --------------------------------------------------
    // Amounts outside 0..0xFFFFFFFF and sources above 18 are refused (false).
    bool transfer(int64_t in, int64_t out, TCreditFrom from);
    bool incCredit(int64_t amount, TCreditFrom from);
    bool canCreditInc(int64_t amount, TCreditFrom from);
    bool decCredit(int64_t amount, TCreditFrom from);
    bool setCredit(int64_t value, TCreditFrom from);
    uint32_t getCredit();
    uint32_t getInsurance();
    uint32_t getBank();
    uint32_t getBonus();
    // Under the caller's hold: the report of one block, in report order.
    std::vector<MeterEntry> meterReport(MeterBlock block) const;
    // Stores the admin block's totals, clear time and count, zeroes its money
    // figures and logs event::kAdminMetersCleared.
    void clearAdminMeters();
    LifetimeMeters lifetimeMeters();
    std::array<uint32_t, layout::credit::kCounterCount> counters();
    std::string getIdentityText();
    // False, and the old text kept, for a text over 18 bytes.
    bool setIdentityText(std::string_view text);

    // --- the kiosk transfer: under the caller's hold, committing to write ----
    VltRecord vltRecord() const;
    void setVltRecord(const VltRecord& record);
    VltKey vltKey() const;
    void setVltKey(const VltKey& key);

    // --- settings and touch calibration ---------------------------------------
    uint32_t setting(const SettingField& field);
    // The low bits of `value` that fit the field; the byte's other bits stay.
    void setSetting(const SettingField& field, uint32_t value);
    TouchRecord touchCalibration();
    void storeTouchCalibration(const TouchRecord& record);
    // Zero bounds and swapped cleared: no calibration stored.
    void clearTouchCalibration();

    // --- game data -----------------------------------------------------------
    static constexpr size_t kMaxGameData = layout::game::kDataBytes;
    // Makes `slot` current with `data`; writes the outgoing slot's file.
    // Throws "game data size (%d) > memory size (%d)" over 4,096 bytes, and
    // std::runtime_error when the outgoing slot's file cannot be written or
    // the slot table is full (then nothing changes).
    void setGameData(uint16_t slot, std::string_view data);
    // The slot's data, made current when it comes from the cache; empty for
    // an unknown slot.
    std::string getGameData(uint16_t slot);
    // Fills the slot cache from the files the slot table names.
    void loadFiles(const std::string& savesFolder);
    // Writes one slot file; false (logged as "save error %s") on failure.
    bool saveFiles(uint16_t slot, uint32_t word, std::string_view data);
    size_t cachedSlots() const { return _slots.size(); }

    // The bill index under which bills are counted (0 to 255, capped at 8).
    uint8_t billIndex() const { return _billIndex; }

private:
    void ramClear();
    // File mode's load: a missing file is a first start, a file that cannot
    // be the image or fails the check is damage, kept aside as it is; one
    // the system could not read is memory error 1, left alone.
    TouchRecord checkImageFile(bool doorOpen);
    void writeSettingsDefaults();
    bool checksumsMatch() const;
    void resetRegion(const layout::Region& region);
    bool refusedBeforeAcceptance() const;
    bool handOver();
    // The image file was replaced but its folder not flushed: memory error
    // 1 with `error`, logged, and the image
    // unaccepted, so that every later change is refused until a restart
    // (whose first save flushes the folder again).
    void stopAfterUnflushedSave(const std::string& error);
    // The witness names the image, written when it does not yet; false with
    // `error` set when it could not be written.
    bool keepWitness(std::string& error);
    // The start found no image where the witness says one was kept.
    void refuseMissingImage(const std::string& imagePath, const MemoryWitness::Reading& witnessed);
    // The time the memory began (its last first-start clear), Unix seconds.
    int64_t memoryBegun() const;
    void releaseMutex();
    uint32_t nowTick() const;
    uint32_t drawSlotWord() const;
    void appendEvent(uint8_t kind, uint32_t value, uint32_t now);

    MemoryClock _clock;
    std::map<uint16_t, std::string> _slots;
    std::string _savesFolder;
    base::SlotFileParams _slotParams;
    std::unique_ptr<ImageFile> _imageFile;
    std::unique_ptr<MemoryWitness> _witness;
    std::string _witnessHolds;  // the witness file's content as last read or written
    bool _imageOnDisk = false;  // the image file was loaded or has been stored
    std::array<uint8_t, kImageSize> _stored{};  // the image as last stored in file mode
    std::string _lastSaveError;
    // The prepared image of a start is to be stored: the start's commit
    // saves it though its checksums are already in place.
    bool _handOverDue = false;
    // _memoryError is the last save's refusal, and ends with a save that works.
    bool _refusedSaveError = false;
    int _depth = 0;
    uint32_t _lastHandOver;
    uint32_t _sessionReference = 0;
    std::array<uint8_t, kImageSize> _image{};
    std::atomic<bool> _initialised{false};  // read without the lock
    mutable std::recursive_mutex _mutex;
    mutable std::mutex _boardMutex;
    std::shared_ptr<XMemoryBoard> _board;
    std::atomic<bool> _localServer{false};
    bool _checking = false;  // checkImage prepares the image before it is accepted
    MemoryError _memoryError;
    uint8_t _billIndex = 0;
};

}  // namespace board
