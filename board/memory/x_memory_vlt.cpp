// The kiosk transfer's fields of the image: its record in the credit region
// and the terminal's key words in the settings region.
#include "board/memory/x_memory.h"

namespace board {

using namespace layout;

VltRecord XMemory::vltRecord() const {
    const uint8_t* image = _image.data();
    return {image[kCredit.at(credit::kVltPendingFrom)], get<int32_t>(image, kCredit.at(credit::kVltSequence)),
            get<uint32_t>(image, kCredit.at(credit::kVltPendingIn)),
            get<uint32_t>(image, kCredit.at(credit::kVltPendingOut))};
}

void XMemory::setVltRecord(const VltRecord& record) {
    uint8_t* image = _image.data();
    image[kCredit.at(credit::kVltPendingFrom)] = record.pendingFrom;
    put<int32_t>(image, kCredit.at(credit::kVltSequence), record.sequence);
    put<uint32_t>(image, kCredit.at(credit::kVltPendingIn), record.pendingIn);
    put<uint32_t>(image, kCredit.at(credit::kVltPendingOut), record.pendingOut);
}

VltKey XMemory::vltKey() const {
    VltKey key;
    for (size_t i = 0; i < key.size(); ++i)
        key[i] = get<uint16_t>(_image.data(), kSettings.at(settings::kVltKey + 2 * i));
    return key;
}

void XMemory::setVltKey(const VltKey& key) {
    for (size_t i = 0; i < key.size(); ++i)
        put<uint16_t>(_image.data(), kSettings.at(settings::kVltKey + 2 * i), key[i]);
}

}  // namespace board
