#pragma once
// Shared helpers of the image tests: byte-level file building, captured
// log output, and the PNG files made by the fixture script.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/image_data.h"
#include "tests/support/stdout_capture.h"

namespace imagetest {

using Bytes = std::vector<uint8_t>;

void putLE16(Bytes& bytes, size_t offset, uint32_t value);
void putLE32(Bytes& bytes, size_t offset, uint32_t value);
void putBE16(Bytes& bytes, size_t offset, uint32_t value);

// The bytes of a view, row by row, without padding.
Bytes viewBytes(const engine::ImageData& view);

Bytes readHostFile(const std::string& path);

// The folder the fixture script filled, made once per test program.
// Each case NAME has NAME.png and NAME.rgba (expected straight RGBA).
const std::string& pngFixtureFolder();
struct PngCase {
    std::string name;
    int width;
    int height;
};
// The cases the script wrote, from its case list.
std::vector<PngCase> pngFixtureCases();

// Everything written to std::cout (the engine log) while it lives.
using LogCapture = test_support::StdoutCapture;

}  // namespace imagetest
