/*
 * Builds and reads image bytes for tests and has a script make PNG fixtures. The first call of
 * pngFixtureFolder runs the script into a temporary folder named after the process id and
 * registers its removal at exit; later calls return the stored name. pngFixtureCases asks for the
 * same folder, so either may be called first.
 */
#include "image_test_support.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include "tests/support/source_dir.h"

namespace imagetest {

namespace {

std::string sourceFolder() {
    return (test_support::sourceDir() / "tests/engine/render").string() + "/";
}

void removeFixtureFolder();

std::string makeFixtureFolder() {
    const auto folder =
        std::filesystem::temp_directory_path() / ("vek-png-fixtures-" + std::to_string(::getpid()));
    const std::string command =
        "python3 '" + sourceFolder() + "make_png_fixtures.py' '" + folder.string() + "'";
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("fixture script failed: " + command);
    // Reached only when the script succeeded. A failure throws, which leaves the static in
    // pngFixtureFolder uninitialized, so the next call runs the script again.
    std::atexit(removeFixtureFolder);
    return folder.string() + "/";
}

void removeFixtureFolder() {
    // With an error code the removal doesn't throw on a file error; an exception leaving an exit
    // handler would terminate the program.
    std::error_code ignored;
    std::filesystem::remove_all(pngFixtureFolder(), ignored);
}

}  // namespace

// Overwrites bytes in place: the buffer must already reach offset + 1, or at() throws. Bits above
// the low 16 are dropped.
void putLE16(Bytes& bytes, size_t offset, uint32_t value) {
    bytes.at(offset) = uint8_t(value);
    bytes.at(offset + 1) = uint8_t(value >> 8);
}

void putLE32(Bytes& bytes, size_t offset, uint32_t value) {
    putLE16(bytes, offset, value & 0xFFFF);
    putLE16(bytes, offset + 2, value >> 16);
}

void putBE16(Bytes& bytes, size_t offset, uint32_t value) {
    bytes.at(offset) = uint8_t(value >> 8);
    bytes.at(offset + 1) = uint8_t(value);
}

Bytes viewBytes(const engine::ImageData& view) {
    Bytes out;
    if (view.data == nullptr)
        return out;
    for (int y = 0; y < view.height; ++y) {
        // The pitch is signed, so a bottom-up view steps backwards through memory.
        const uint8_t* row = view.data + ptrdiff_t(y) * view.pitch;
        out.insert(out.end(), row, row + size_t(view.width) * size_t(view.bytesPerPixel));
    }
    return out;
}

Bytes readHostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("can't read " + path);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const std::string& pngFixtureFolder() {
    // Never destroyed: the clean-up at exit still needs the name.
    static const std::string* folder = new std::string(makeFixtureFolder());
    return *folder;
}

std::vector<PngCase> pngFixtureCases() {
    std::ifstream in(pngFixtureFolder() + "cases.txt");
    std::vector<PngCase> cases;
    PngCase entry;
    // Reading stops at the first entry that doesn't parse, and a file that can't be opened gives
    // an empty list.
    while (in >> entry.name >> entry.width >> entry.height)
        cases.push_back(entry);
    return cases;
}

}  // namespace imagetest
