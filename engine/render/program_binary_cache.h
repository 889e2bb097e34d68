#pragma once
// Linked GL programs kept in the writable folder ("shader_cache/") as the
// driver's own binaries, and given back to the driver at the next start
// instead of being compiled again. The first compile of a process is the
// expensive one (a software driver sets its compiler up then: about 35 ms
// here, against 2 ms to load a kept binary), and it lay on the way to the
// first frame. A file holds the whole key it was made for (the driver's
// names and version, and every source text), so a new driver or a changed
// shader finds nothing and compiles; a file that does not read or that the
// driver refuses is deleted and the program compiled.
//
// Needs the driver's program binaries (OpenGL 4.1, ARB_get_program_binary,
// OpenGL ES 3.0) and at least one binary format; without them it does
// nothing.
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class ProgramBinaryCache {
public:
    static constexpr const char* kFolder = "shader_cache";

    // A program linked from the binary kept for the key, or 0.
    unsigned load(const std::string& key);
    // Before the program is linked: asks the driver to keep its binary.
    void markRetrievable(unsigned program);
    // Keeps the linked program's binary for the key.
    void store(const std::string& key, unsigned program);
    // The driver's names and version, part of every key; empty when the
    // current context keeps no binaries.
    const std::string& driverName();
    // Forgets what it knows of the context (a new one may differ).
    void reset();

    // The file of a key, under kFolder.
    static std::string fileName(const std::string& key);
    // A file's bytes for a key and a binary, and the binary back from them
    // (false when the bytes are no such file, or were made for another key).
    static std::vector<uint8_t> encode(const std::string& key, uint32_t format, const std::vector<uint8_t>& binary);
    static bool decode(const std::vector<uint8_t>& file, const std::string& key, uint32_t& format,
                       std::vector<uint8_t>& binary);
    // Writes the file of a key whole and flushed (engine::file::writeFile);
    // false when it could not be written (the old file then kept).
    static bool keep(const std::string& key, uint32_t format, const std::vector<uint8_t>& binary);

private:
    bool available();

    using GetProgramBinary = void (*)(unsigned, int, int*, unsigned*, void*);
    using ProgramBinary = void (*)(unsigned, unsigned, const void*, int);
    using ProgramParameteri = void (*)(unsigned, unsigned, int);

    int _state = -1;  // -1 not asked yet, 0 no binaries, 1 binaries
    std::string _driver;
    GetProgramBinary _get = nullptr;
    ProgramBinary _put = nullptr;
    ProgramParameteri _parameter = nullptr;
};

}  // namespace engine
