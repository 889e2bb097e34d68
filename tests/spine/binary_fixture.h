#pragma once
// The fixture skeleton of spine_fixtures.h written in the binary form, byte
// by byte from the format's description, to compare the two readers.
#include <cstdint>
#include <string>
#include <vector>

namespace spine::testing {

class BinaryWriter {
public:
    void byte(uint8_t b) { bytes.push_back(b); }
    void boolean(bool b) { byte(b ? 1 : 0); }
    void int32(uint32_t v);
    void int16(uint16_t v);
    void real(float v);
    void varint(int32_t v, bool optimizePositive = true);
    // Length + 1, then the bytes; null as 0.
    void string(const char* text);
    std::vector<uint8_t> bytes;
};

std::vector<uint8_t> fixtureBinary();

}  // namespace spine::testing
