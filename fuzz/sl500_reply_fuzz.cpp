// Feeds arbitrary bytes to the SL500 reader as the reply to each of its
// commands (the first input byte picks the command). Every outcome must be
// one of the reader's result codes, a reply it takes must be well formed,
// and nothing may be read or written outside the buffers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>

#include "devices/rfid/sl500_reader.h"

namespace {

struct Input {
    std::deque<uint8_t> bytes;
    bool requestSent = false;
};

bool writeBytes(void* context, const uint8_t*, size_t count, size_t* written) {
    static_cast<Input*>(context)->requestSent = true;
    *written = count;
    return true;
}

bool readBytes(void* context, uint8_t* buffer, size_t count, size_t* received, int32_t) {
    auto* input = static_cast<Input*>(context);
    size_t n = 0;
    // Before the request, nothing waits: the reply is the request's.
    while (input->requestSent && n < count && !input->bytes.empty()) {
        buffer[n++] = input->bytes.front();
        input->bytes.pop_front();
    }
    *received = n;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    Input input;
    input.bytes.assign(data + 1, data + size);
    devices::Sl500Port port{&input, &writeBytes, &readBytes};
    devices::Sl500Reader* reader = devices::Sl500Reader::create(&port);
    uint8_t rc = 0;
    switch (data[0] % 8) {
        case 0: {
            uint8_t model[8];
            size_t length = sizeof model;
            rc = reader->getModel(length, model);
            if (rc == devices::SL500_OK && length > 249)
                std::abort();
            break;
        }
        case 1: {
            uint16_t type = 0;
            rc = reader->request(type);
            break;
        }
        case 2: {
            uint8_t serial[4];
            rc = reader->anticollision(serial);
            if (rc > devices::SL500_UNKNOWN_ERROR)
                std::abort();
            break;
        }
        case 3: {
            uint8_t serial[7];
            rc = reader->selectUltralight(serial);
            if (rc > devices::SL500_UNKNOWN_ERROR)
                std::abort();
            break;
        }
        case 4: {
            uint8_t block[16];
            rc = reader->readBlock(data[0], block);
            break;
        }
        case 5: {
            const uint8_t block[16] = {0xAA, 0xAA};
            rc = reader->writeBlock(0xAA, block);
            break;
        }
        case 6:
            rc = reader->authenticate(devices::kSl500KeyA, data[0], {0xAA, 1, 2, 3, 4, 5});
            break;
        default: {
            uint8_t keep[4];
            size_t length = 0;
            rc = reader->receive(keep, sizeof keep, length);
            if (rc == devices::SL500_OK && length > 249)
                std::abort();
            break;
        }
    }
    devices::Sl500Reader::destroy(reader);
    if (rc > devices::SL500_STATUS_ERROR)
        std::abort();
    return 0;
}
