// The identity text, the script settings and the touch calibration record.
#include <algorithm>
#include <cstring>

#include "board/memory/event_kinds.h"
#include "board/memory/x_memory.h"
#include "board/memory/x_memory_lock.h"

namespace board {
namespace {

using namespace layout;

}  // namespace

std::string XMemory::getIdentityText() {
    XMemoryLock hold(*this, false);
    const char* text = reinterpret_cast<const char*>(_image.data() + kSettings.at(settings::kIdentity));
    // A text that fills the field has no terminator; the search then stops at the end of the field
    // and the full length is returned.
    return {text, static_cast<size_t>(std::find(text, text + settings::kIdentityBytes, '\0') - text)};
}

bool XMemory::setIdentityText(std::string_view text) {
    // Refused before anything changes, so that the old text stays.
    if (text.size() > settings::kIdentityBytes)
        return false;
    XMemoryLock hold(*this, true);
    if (refusedBeforeAcceptance())
        return false;
    // The same text again must not drop the keys and the transfer record below, so it returns
    // before them.
    if (text == getIdentityText())
        return hold.unlock();
    uint8_t* image = _image.data();
    // The whole field is zeroed first, or a shorter text would keep the tail of the old one: XY
    // over ABCDEF would read XYCDEF.
    std::memset(image + kSettings.at(settings::kIdentity), 0, settings::kIdentityBytes);
    std::copy(text.begin(), text.end(), image + kSettings.at(settings::kIdentity));
    // A new identity drops the kiosk keys and any open kiosk transfer.
    std::memset(image + kSettings.at(settings::kVltKey), 0, settings::kVltKeyBytes);
    std::memset(image + kCredit.at(credit::kVltRecord), 0, credit::kVltRecordBytes);
    logEvent(event::kIdentityChanged, 1);
    // Released by hand so that the caller learns whether the image was stored.
    return hold.unlock();
}

uint32_t XMemory::setting(const SettingField& field) {
    XMemoryLock hold(*this, false);
    const size_t at = kSettings.at(field.offset);
    const uint32_t raw = field.wide ? get<uint16_t>(_image.data(), at) : _image[at];
    // With shift 3 and bits 2, a raw 0x1A gives 3. The width must stay below 32, as a shift by 32
    // is undefined.
    return (raw >> field.shift) & ((1u << field.bits) - 1);
}

void XMemory::setSetting(const SettingField& field, uint32_t value) {
    XMemoryLock hold(*this, true);
    if (refusedBeforeAcceptance())
        return;
    const size_t at = kSettings.at(field.offset);
    const uint32_t mask = ((1u << field.bits) - 1) << field.shift;
    const uint32_t raw = field.wide ? get<uint16_t>(_image.data(), at) : _image[at];
    // Changes the field's own bits alone and cuts a value that is too wide. With shift 3 and bits
    // 2, raw 0x1A and value 1 give 0x0A; value 5 gives the same.
    const uint32_t next = (raw & ~mask) | ((value << field.shift) & mask);
    if (field.wide)
        put<uint16_t>(_image.data(), at, static_cast<uint16_t>(next));
    else
        _image[at] = static_cast<uint8_t>(next);
}

TouchRecord XMemory::touchCalibration() {
    XMemoryLock hold(*this, true);
    const uint8_t* image = _image.data();
    return {get<float>(image, kSettings.at(settings::kTouchXMin)), get<float>(image, kSettings.at(settings::kTouchXMax)),
            get<float>(image, kSettings.at(settings::kTouchYMin)), get<float>(image, kSettings.at(settings::kTouchYMax)),
            (image[kSettings.at(settings::kTouchSwapped)] & 1) != 0};
}

void XMemory::storeTouchCalibration(const TouchRecord& record) {
    XMemoryLock hold(*this, true);
    if (refusedBeforeAcceptance())
        return;
    uint8_t* image = _image.data();
    put<float>(image, kSettings.at(settings::kTouchXMin), record.x_min);
    put<float>(image, kSettings.at(settings::kTouchXMax), record.x_max);
    put<float>(image, kSettings.at(settings::kTouchYMin), record.y_min);
    put<float>(image, kSettings.at(settings::kTouchYMax), record.y_max);
    uint8_t& flags = image[kSettings.at(settings::kTouchSwapped)];
    // Bit 0 alone belongs to this record; the other seven are kept.
    flags = static_cast<uint8_t>((flags & ~1u) | (record.swapped ? 1u : 0u));
}

// Stores a default record by the same path, so the acceptance test applies here too.
void XMemory::clearTouchCalibration() { storeTouchCalibration({}); }

}  // namespace board
