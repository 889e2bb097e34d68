// A back-office reply on arbitrary tree bytes: enciphered and padded as the
// server would, then deciphered, decoded and read as the client does. Every
// input gives a tree read into plain values or a fault; nothing throws.
#include <cstdint>
#include <string>

#include "net/backoffice/backoffice_message.h"
#include "net/backoffice/reply_reader.h"

namespace {

uint8_t fixedPad() { return 0xA5; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const base::BackOfficeCipherParams& cipher = base::defaultBackOfficeCipherParams();
    std::string body(reinterpret_cast<const char*>(data), size);
    vek::padMessage(body, fixedPad);
    vek::encipherReply({reinterpret_cast<uint8_t*>(body.data()), body.size()}, cipher);
    const vek::DecodedReply decoded = vek::decodeReply(body, cipher);
    if (decoded.fault == vek::ReplyFault::None)
        (void)vek::readReply(decoded.tree, 3);
    // The raw bytes as a body of their own: mostly noise after deciphering.
    std::string raw(reinterpret_cast<const char*>(data), size);
    (void)vek::decodeReply(raw, cipher);
    return 0;
}
